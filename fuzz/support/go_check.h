// "go" lines read into search limits, and the time budget planned from
// them; no search.
//
// Byte 0: its low four bits pick the position (the side whose clock counts,
// the moves "searchmoves" may name), its high four bits the options the
// budget reads (no pondering, a move overhead of 5 s, a minimum thinking
// time of 5 s, the largest emergency reserves). The rest is the text after
// "go".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/options.h"

// Empty when parseGo reads what the words say: each keyword's number read
// as a whole word of a sign and digits, saturating at the ends of 64 bits,
// the reading ending at the first number that cannot be read, "searchmoves" taking every further word as a
// legal move (or NoMove); and when the budget planned from a clock stays
// within it, its optimum no larger than its maximum.
std::string checkGo(const uint8_t* data, size_t size);

// Empty when the budget of a few clocks, from a short one to the largest,
// stays within each clock under the options of the table.
std::string checkBudgets(const OptionTable& options, int gamePly);
