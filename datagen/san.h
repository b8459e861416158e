// Reading moves in standard algebraic notation, the notation of PGN.
#pragma once

#include <string>

#include "board/position.h"

// The legal move of `pos` that `text` names, or NoMove when it names none
// or more than one. Accepted besides strict SAN: check and annotation marks
// ("+", "#", "!", "?"), "0-0" for "O-O", a promotion without "=" ("e8Q"),
// and long algebraic origins ("Ng1-f3", "Nbd2").
Move moveFromSan(const Position& pos, const std::string& text);
