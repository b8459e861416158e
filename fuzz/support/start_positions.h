// The positions fuzzed games and move lists start from, one picked by a
// byte of the input: openings, middlegames and long endgames, standard and
// Chess960.
#pragma once

#include <string>

struct FuzzStart {
  const char* fen;
  bool chess960;
};

extern const FuzzStart FuzzStarts[];
extern const int FuzzStartCount;

const FuzzStart& fuzzStart(unsigned char choice);
// "startpos" for the start position, otherwise "fen" and the FEN: the words
// after "position" that set the start up.
std::string positionWords(const FuzzStart& start);
