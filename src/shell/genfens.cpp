#include "shell/genfens.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "shell/engine.h"

namespace {

constexpr int StartPlies = 8;  // from the start position: 8 or 9
constexpr int BookPlies = 2;   // from a book line: 2 or 3
constexpr int MaxPlies = StartPlies + 1;
// Tries in a row that find nothing new before the command gives up: only a
// tiny book, or one of lost positions, gets there.
constexpr int TriesPerPosition = 1000;

const char* const Usage = "usage: genfens N seed S book <None|path>";

// SplitMix64: every seed gives a sequence of its own, the same on every
// machine and in every run.
struct SeededRandom {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Below n (n > 0); the bias of the remainder is far below anything seen.
  uint64_t below(uint64_t n) { return next() % n; }
};

struct Opening {
  std::string fen;  // as Position::setFromFen reads it
  bool chess960 = false;
};

bool readWholeNumber(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The position part of an EPD or FEN line: the four fields, and the two
// clocks when numbers follow them (an EPD's operations do not count).
std::string positionFields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string field; fields.size() < 6 && in >> field;) fields.push_back(field);
  const auto number = [](const std::string& s) {
    uint64_t unused;
    return readWholeNumber(s, UINT32_MAX, unused);
  };
  const size_t kept = fields.size() == 6 && number(fields[4]) && number(fields[5]) ? 6
                      : fields.size() < 4                                          ? fields.size()
                                                                                   : 4;
  std::string fen;
  for (size_t i = 0; i < kept; ++i) fen += (i ? " " : "") + fields[i];
  return fen;
}

bool hasLegalMove(const Position& pos) { return LegalMoves(pos).size() > 0; }

// The lines of the book that set up as a position with a move to play;
// false with a reason when the file cannot be read or holds none.
bool readBook(const std::string& path, std::vector<Opening>& book, std::string& problem) {
  std::ifstream file(path);
  if (!file) {
    problem = "cannot open the book " + path;
    return false;
  }
  Position standard, chess960;
  for (std::string line; std::getline(file, line);) {
    Opening o;
    o.fen = positionFields(line);
    if (o.fen.empty()) continue;
    // A Chess960 line keeps castling rights that standard chess drops (a
    // king off the e-file, a rook not in its corner); its positions are
    // written with the rooks' files.
    const bool asStandard = standard.setFromFen(o.fen, false);
    if (!chess960.setFromFen(o.fen, true)) continue;
    o.chess960 = !asStandard || chess960.castling() != standard.castling();
    if (hasLegalMove(chess960)) book.push_back(o);
  }
  if (book.empty()) problem = "the book " + path + " holds no playable position";
  return !book.empty();
}

// Plays random plies from a random opening: the FEN with both clocks, or
// an empty one when a ply found no move or the end is in check or has no
// move to play.
Opening randomPosition(SeededRandom& random, const std::vector<Opening>& book) {
  static const Opening Start{StartFEN, false};
  const Opening& from = book.empty() ? Start : book[random.below(book.size())];
  const int plies = (book.empty() ? StartPlies : BookPlies) + static_cast<int>(random.below(2));

  Position pos;
  pos.setFromFen(from.fen, from.chess960);
  PositionState states[MaxPlies];
  for (int i = 0; i < plies; ++i) {
    const LegalMoves moves(pos);
    if (moves.size() == 0) return {};
    pos.doMove(moves.moves[random.below(static_cast<uint64_t>(moves.size()))].move, states[i]);
  }
  if (pos.inCheck() || !hasLegalMove(pos)) return {};
  const int ply = pos.gamePly() + plies;  // doMove leaves the game ply to its caller
  return {pos.toFen() + " " + std::to_string(pos.rule50()) + " " + std::to_string(ply / 2 + 1),
          from.chess960};
}

// The score of the last completed line a search sent, in centipawns for
// the side to move; false for a mate score or when none was sent.
bool lastScore(const std::string& output, int& cp) {
  const size_t at = output.rfind(" score ");
  if (at == std::string::npos) return false;
  std::istringstream in(output.substr(at + 7));
  std::string unit;
  return in >> unit >> cp && unit == "cp";
}

// An engine of its own judges the positions, so that nothing of the
// caller's changes and the same seed gives the same positions whatever
// options the caller has set.
class Judge {
 public:
  Judge() : engine_(LineInput("", true), 0) {
    OptionTable& options = engine_.options();
    options["Threads"].setValue("1");  // one thread: the same tree every run
    options["Hash"].setValue("4");
    options["OwnBook"].setValue("false");
    engine_.captureOutput(true);
  }
  bool balanced(const std::string& fen, bool chess960) {
    if (!engine_.root().setFromFen(fen, chess960)) return false;
    GoLimits limits;
    limits.maxDepth = GenfensDepth;
    engine_.searchToLimit(limits, SearchMoves());
    int cp = 0;
    return lastScore(engine_.takeOutput(), cp) && std::abs(cp) <= GenfensMaxScore;
  }

 private:
  Engine engine_;
};

}  // namespace

void genfensCommand(Engine& engine, std::istream& args) {
  const auto fail = [&engine](const std::string& problem) {
    engine.send("info string genfens: " + problem + "; " + Usage + "\n");
  };
  std::vector<std::string> tokens;
  for (std::string token; args >> token;) tokens.push_back(token);

  uint64_t count = 0, seed = 0;
  if (tokens.empty() || !readWholeNumber(tokens[0], INT32_MAX, count))
    return fail("the number of positions must be a whole number up to 2147483647");
  std::string bookPath;
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i] != "seed" && tokens[i] != "book") continue;  // a framework's extras
    if (i + 1 == tokens.size()) return fail("\"" + tokens[i] + "\" needs a value");
    const std::string& value = tokens[++i];
    if (tokens[i - 1] == "book")
      bookPath = value == "None" || value == "none" ? "" : value;
    else if (!readWholeNumber(value, UINT64_MAX, seed))
      return fail("the seed must be a whole number below 2^64");
  }

  std::vector<Opening> book;
  std::string problem;
  if (!bookPath.empty() && !readBook(bookPath, book, problem)) return fail(problem);

  SeededRandom random{seed};
  Judge judge;
  std::set<std::string> made;  // placement, side, castling and en passant
  for (uint64_t n = 0; n < count; ++n) {
    bool found = false;
    for (int tries = 0; tries < TriesPerPosition && !found; ++tries) {
      const Opening candidate = randomPosition(random, book);
      const std::string& fen = candidate.fen;
      if (fen.empty()) continue;
      const std::string position = fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
      if (made.count(position) || !judge.balanced(fen, candidate.chess960)) continue;
      made.insert(position);
      engine.send("info string genfens " + fen + "\n");
      found = true;
    }
    if (!found)
      return engine.send("info string genfens: found only " + std::to_string(n) + " of " +
                         std::to_string(count) + " positions: the book gives too few new ones\n");
  }
}
