#include "book/opening_book.h"

#include <climits>
#include <filesystem>
#include <string>

#include "board/position.h"
#include "book/polyglot_key.h"
#include "movegen/movegen.h"

namespace {

constexpr int EntrySize = 16;

uint64_t bigEndian(const unsigned char* bytes, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | bytes[i];
  return v;
}

BookEntry decodeEntry(const unsigned char bytes[EntrySize]) {
  BookEntry e;
  e.key = bigEndian(bytes, 8);
  e.move = static_cast<uint16_t>(bigEndian(bytes + 8, 2));
  e.weight = static_cast<uint16_t>(bigEndian(bytes + 10, 2));
  e.learn = static_cast<uint32_t>(bigEndian(bytes + 12, 4));
  return e;
}

// The legal move that a Polyglot move word stands for. Only the squares and
// the promotion piece count: castling, written king-takes-rook, and en
// passant, written as a plain pawn move, then match the engine's own words.
Move matchLegalMove(const Position& pos, uint16_t bookMove) {
  Square from = (bookMove >> 6) & 63;
  Square to = bookMove & 63;
  int promotion = (bookMove >> 12) & 7;  // 1 knight .. 4 queen; 5..7 match nothing

  for (const ScoredMove& legal : LegalMoves(pos)) {
    const Move m = legal.move;
    if (moveFrom(m) != from || moveTo(m) != to) continue;
    if (promotion == 0) return m;
    if (moveKind(m) == MovePromotion && promotionType(m) == promotion + 1) return m;
  }
  return NoMove;
}

}  // namespace

OpeningBook::OpeningBook(int discard) {
  for (int n = discard; n > 0; --n) nextRandom();
}

void OpeningBook::openFile(const std::string& name) {
  if (file_.is_open()) file_.close();
  file_.clear();
  openedPath_.clear();
  entryCount_ = 0;

  // A directory or device opens like a file on this platform but has no
  // records; treat it as a file that cannot be opened.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return;

  // Unbuffered: each record is one 16-byte read of the file as it is now.
  file_.rdbuf()->pubsetbuf(nullptr, 0);
  file_.open(name, std::ios::in | std::ios::binary);
  if (!file_.is_open()) {
    file_.clear();
    return;
  }

  file_.seekg(0, std::ios::end);
  std::streamoff size = file_.tellg();
  if (!file_ || size < 0) {
    openedPath_ = name;
    refuse("its size could not be read");
    return;
  }
  // Trailing bytes short of a record are ignored. A file too large for the
  // 32-bit count is read as far as the count reaches.
  std::streamoff records = size / EntrySize;
  entryCount_ = records > INT_MAX ? INT_MAX : static_cast<int>(records);
  openedPath_ = name;
}

BookEntry OpeningBook::readEntry(int index) {
  unsigned char bytes[EntrySize];
  if (index >= 0) {
    file_.seekg(static_cast<std::streamoff>(index) * EntrySize, std::ios::beg);
    file_.read(reinterpret_cast<char*>(bytes), EntrySize);
  }
  if (index < 0 || !file_ || file_.gcount() != EntrySize) {
    refuse("its record " + std::to_string(index) + " could not be read");
    return BookEntry();
  }
  return decodeEntry(bytes);
}

void OpeningBook::refuse(const std::string& why) {
  if (failure_.empty()) failure_ = "Book File " + openedPath_ + " refused: " + why +
                                   "; the engine plays on without a book";
  file_.close();
  file_.clear();
  entryCount_ = 0;
}

std::string OpeningBook::takeFailure() {
  std::string text;
  text.swap(failure_);
  return text;
}

int OpeningBook::findFirst(uint64_t key) {
  if (entryCount_ == 0) return entryCount_;

  int left = 0, right = entryCount_ - 1;
  while (left < right) {
    int mid = left + (right - left) / 2;
    if (key > readEntry(mid).key)
      left = mid + 1;
    else
      right = mid;
  }
  return readEntry(left).key == key ? left : entryCount_;
}

Move OpeningBook::bookMove(const Position& pos, bool pickBest) {
  if (openedPath_.empty() || entryCount_ == 0) return NoMove;

  uint64_t key = polyglotKey(pos);
  uint16_t chosen = 0;
  uint16_t best = 0;
  uint64_t sum = 0;  // 64 bits: a corrupt book may repeat one key very often

  for (int i = findFirst(key); i < entryCount_; ++i) {
    BookEntry e = readEntry(i);
    if (e.key != key) break;

    if (pickBest) {
      if (e.weight > best) {
        chosen = e.move;
        best = e.weight;
      }
      continue;
    }
    // Each record replaces the earlier choice with probability weight / sum,
    // so the final choice follows the weights; weight 0 never wins.
    sum += e.weight;
    if (sum > 0) {
      uint32_t r = static_cast<uint32_t>(nextRandom());
      if (r % sum < e.weight) chosen = e.move;
    }
  }

  // A book that failed to be read part way gives no move of what it read.
  return chosen == 0 || entryCount_ == 0 ? NoMove : matchLegalMove(pos, chosen);
}
