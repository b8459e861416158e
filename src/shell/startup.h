// The program-wide tables every part reads, built once before anything else
// runs: by the engine, the tests, the fuzz targets and tools, the
// benchmarks and the match driver alike.
#pragma once

// In dependency order: the board's tables (bitboards, Zobrist keys), the
// piece-square tables, the KPK bitbase, the search tables. Safe to call
// again and from several threads: the first call builds.
void initProgramTables();
