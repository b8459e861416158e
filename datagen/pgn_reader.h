// Games of a PGN file, one at a time: the tags, and the moves of the main
// line each with the comment that follows it. Variations, numeric
// annotations, move numbers and escape lines are passed over.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

struct PgnMove {
  std::string san;
  std::string comment;  // the first comment after the move, newlines as spaces
};

struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;
  std::vector<PgnMove> moves;
  std::string termination;  // the movetext's closing "1-0", "0-1", "1/2-1/2" or "*", if any

  // The value of the tag, empty when the game has none.
  std::string tag(const std::string& name) const;
};

class PgnReader {
 public:
  explicit PgnReader(std::istream& in) : in_(in) {}
  // False when the input holds no further game.
  bool next(PgnGame& game);

 private:
  int get();
  int peek();
  std::string readUntil(char end);  // up to, not including, `end`, which is consumed
  void skipVariation();

  std::istream& in_;
  bool lineStart_ = true;
};
