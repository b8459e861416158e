// The board's program-wide tables (attacks, masks, Zobrist keys), built
// once: initProgramTables builds them with the rest, and programs that use
// nothing above move generation call this alone.
#pragma once

// Safe to call again and from several threads: the first call builds.
void initBoardTables();
