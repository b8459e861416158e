// Program-wide tables for tests: initBoardTables for the tests that link
// nothing above move generation, initProgramTables for the others.
#pragma once

#include "board/board_tables.h"
#include "shell/startup.h"
