// The program-wide tables every part reads, built once before anything else
// runs: by the program itself, and by the fuzz targets that drive its parts.
#pragma once

// In dependency order: bitboards, Zobrist keys and piece-square tables, the
// KPK bitbase, the search tables.
void initProgramTables();
