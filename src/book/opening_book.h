// A Polyglot opening book read straight from its file: a sorted array of
// 16-byte big-endian records (key, move, weight, learn). Every probe is a
// binary search on the file itself; nothing of the file is kept in memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "board/types.h"
#include "board/zobrist.h"

class Position;

struct BookEntry {
  uint64_t key = 0;
  uint16_t move = 0;    // bits 0-5 to, 6-11 from, 12-14 promotion (1 knight .. 4 queen)
  uint16_t weight = 0;
  uint32_t learn = 0;   // read and ignored
};

class OpeningBook {
 public:
  // The random picks start `discard` steps into their sequence: the caller
  // chooses, from the clock for picks that differ from run to run.
  explicit OpeningBook(int discard = 0);
  OpeningBook(const OpeningBook&) = delete;
  OpeningBook& operator=(const OpeningBook&) = delete;

  // Closes any open file, then opens `name`. A name that cannot be opened
  // leaves no file open, silently, so the next search tries it again; a
  // file whose size cannot be read is refused (below).
  void openFile(const std::string& name);
  const std::string& openedPath() const { return openedPath_; }
  int entryCount() const { return entryCount_; }

  // A legal move of the position from the book, or NoMove. With pickBest the
  // first of the heaviest records wins; otherwise the pick follows the weights.
  Move bookMove(const Position& pos, bool pickBest);

  // Index of the first record with this key, or entryCount() when none.
  int findFirst(uint64_t key);
  // A failed read (say, of a file that shrank while open) refuses the book:
  // it is closed and has no records from then on (it is not opened again
  // until another name is given), and an empty entry comes back.
  BookEntry readEntry(int index);
  // Why the book was refused, once; empty when it was not.
  std::string takeFailure();

 private:
  uint64_t nextRandom() { return random_.next(); }
  void refuse(const std::string& why);

  std::ifstream file_;
  std::string openedPath_;
  int entryCount_ = 0;
  std::string failure_;
  KeyGenerator random_;  // seeded as for the keys; a state of its own
};
