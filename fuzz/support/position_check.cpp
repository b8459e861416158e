/*
 * Writes a position command from the input bytes, works out from its words what board and output
 * it must leave, and runs it on a fresh engine to compare. CommandWriter follows the game as it
 * writes, so that later moves are chosen where earlier ones led. The expected result does not come
 * from the writer: checkPositionCommand splits the finished text again and plays the words on a
 * second reference game. The engine is given an earlier game first, because a rejected FEN must
 * leave that one standing.
 */
#include "support/position_check.h"

#include <cctype>
#include <memory>
#include <vector>

#include "movegen/notation.h"
#include "movegen/movegen.h"
#include "support/board_checks.h"
#include "support/fuzz_engine.h"
#include "support/reference_game.h"

namespace {

// The position the engine holds before the command, and keeps when the
// command's FEN is rejected.
constexpr const char* EarlierMoves = "e2e4 e7e5 g1f3";

// Indexed by two bits, so there must be four entries. They hold nothing but white space and so
// change where words are split, not what they say.
const char* const Separators[] = {" ", "\t", "  ", " \r "};

// Builds the command's tokens, choosing moves on the game they would play.
class CommandWriter {
 public:
  CommandWriter(const FuzzStart& start, bool chess960) : game_(start.fen, chess960) {}

  const std::string& text() const { return text_; }
  // No more tokens than the game that checks them can play.
  bool full() const { return tokens_ >= MaxGamePlies; }

  // Adds the token of data[i] and returns the index of the next unused byte.
  size_t addToken(const uint8_t* data, size_t size, size_t i) {
    const uint8_t b = data[i++];
    const LegalMoves legal(game_.position());
    // At mate or stalemate the byte is used up without adding a token, so the caller still moves
    // forward.
    if (b < 0xc0) {
      if (legal.size()) add(" ", playedText(legal.moves[b % legal.size()].move));
      return i;
    }
    // The second byte is consumed even by kinds that ignore it, and counts as 0 at the end of the
    // input. For example, 0xd2 takes separator 1, the tab, and kind 2, the other notation.
    const uint8_t next = i < size ? data[i++] : 0;
    const Move m = legal.size() ? legal.moves[next % legal.size()].move : NoMove;
    const std::string text = m == NoMove ? "a1a1" : moveToUci(m, game_.chess960());
    const char* sep = Separators[(b >> 4) & 3];
    // Just the default case plays its move on game_. Another kind can still read as a legal move:
    // with next 0x20, case 6 writes the move and a space. The writer's game then falls behind the
    // command, which does no harm because the expectation is read from the words.
    switch (b & 15) {
      case 1: add(sep, upperCase(text)); break;
      case 2: add(sep, otherNotation(m, text)); break;
      case 3: add(sep, "0000"); break;
      case 4: add(sep, illegalText(next)); break;
      case 5: add(sep, "moves"); break;
      case 6: add(sep, text + static_cast<char>(next)); break;
      case 7: add(sep, std::string(1, static_cast<char>(next))); break;
      case 8: add(sep, text.substr(0, text.size() - 1)); break;
      case 9: add(sep, next & 1 ? "fen" : "startpos"); break;
      case 10: add(sep, text + text); break;
      // Built by count, since a "\0" literal would convert to an empty string.
      case 11: add(sep, std::string(1, '\0')); break;
      default: add(sep, m == NoMove ? text : playedText(m)); break;
    }
    return i;
  }

 private:
  void add(const char* separator, const std::string& token) {
    text_ += separator + token;
    // No token holds more than one word, so this count also bounds the plies the expected game has
    // to play.
    ++tokens_;
  }

  std::string playedText(Move m) {
    std::string text = moveToUci(m, game_.chess960());
    game_.play(m);
    return text;
  }

  static std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  // Castling as the other mode writes it; a promotion without its letter;
  // any other move with one.
  std::string otherNotation(Move m, const std::string& text) const {
    if (m == NoMove) return text;
    if (moveKind(m) == MoveCastling) return moveToUci(m, !game_.chess960());
    if (moveKind(m) == MovePromotion) return text.substr(0, 4);
    return text + "q";
  }

  // A move the generators produce that is not legal, such as one of a
  // pinned piece.
  std::string illegalText(uint8_t choice) const {
    const Position& pos = game_.position();
    ScoredMove list[MaxMoves];
    ScoredMove* end = pos.inCheck() ? generateEvasions(pos, list) : generateNonEvasions(pos, list);
    std::vector<Move> illegal;
    for (ScoredMove* p = list; p != end; ++p)
      if (!pos.isLegal(p->move)) illegal.push_back(p->move);
    // A fallback for positions where the generators give no illegal move; e1e2 may itself be legal
    // there, and is then expected to be played.
    if (illegal.empty()) return "e1e2";
    return moveToUci(illegal[choice % illegal.size()], game_.chess960());
  }

  ReferenceGame game_;
  std::string text_;
  int tokens_ = 0;
};

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no white space after it to push it.
  if (!word.empty()) words.push_back(word);
  return words;
}

// The one legal move whose text the word is; NoMove when none is, and a
// problem when more than one is.
Move moveOfWord(const Position& pos, const std::string& word, std::string& problem) {
  Move found = NoMove;
  for (const ScoredMove& sm : LegalMoves(pos))
    if (moveToUci(sm.move, pos.chess960()) == word) {
      if (found != NoMove) problem = "two legal moves are written " + word + " in " + pos.toFen();
      found = sm.move;
    }
  return found;
}

// Two squares and perhaps a promotion letter: a move that is only illegal,
// not unreadable.
bool looksLikeMoveText(const std::string& w) {
  // Reads two characters from i, so the size test in the return must come before the calls. The
  // promotion letter must be lower case: "e7e8Q" counts as not a move.
  auto square = [&w](size_t i) { return w[i] >= 'a' && w[i] <= 'h' && w[i + 1] >= '1' && w[i + 1] <= '8'; };
  bool promotion = w.size() == 5 && std::string("nbrq").find(w[4]) != std::string::npos;
  return (w.size() == 4 || promotion) && square(0) && square(2);
}

std::string run(Engine& engine, const std::string& line) {
  engine.execute(line);
  return engine.takeOutput();
}

}  // namespace

std::string checkPositionCommand(const uint8_t* data, size_t size) {
  if (size < 1) return "";
  const FuzzStart& start = fuzzStart(data[0] & 0x3f);
  const bool chess960 = (data[0] & 0x80) ? !start.chess960 : start.chess960;
  CommandWriter writer(start, chess960);
  // No step in the loop header: addToken uses one or two bytes and returns where to go on.
  for (size_t i = 1; i < size && !writer.full();) i = writer.addToken(data, size, i);
  const std::string command = "position " + positionWords(start) +
                              ((data[0] & 0x40) ? "" : " moves") + writer.text();

  // What the command must leave, read from its words.
  const std::vector<std::string> words = wordsOf(command);
  std::string fen = StartFEN;
  bool mode = false;
  // After "startpos" word 2 is skipped whatever it is. With the word "moves" left out, "position
  // startpos e2e4 e7e5" therefore starts at e7e5, which is reported as illegal move 1.
  size_t next = 3;
  if (words[1] == "fen") {
    fen.clear();
    // Without "moves" the whole token list becomes part of the FEN. The step past "moves" may then
    // leave next beyond the end, which the loop over the moves allows for.
    for (next = 2; next < words.size() && words[next] != "moves"; ++next) fen += words[next] + " ";
    ++next;
    mode = chess960;
  }
  std::unique_ptr<ReferenceGame> expected;
  std::string problem, fenProblem, wanted;
  // Tried on a temporary board first, so that a reference game is built from this FEN only once it
  // is known to be accepted.
  const bool accepted = Position().setFromFen(fen, mode, &fenProblem);
  if (accepted) {
    expected = std::make_unique<ReferenceGame>(fen, mode);
    const size_t first = next;
    for (; next < words.size(); ++next) {
      Move m = moveOfWord(expected->position(), words[next], problem);
      if (!problem.empty()) return problem;
      if (m == NoMove) {
        wanted = "info string Move " + std::to_string(next - first + 1) + " of the list, " +
                 words[next] + (looksLikeMoveText(words[next]) ? ", is illegal" : ", is not a move") +
                 "; it and the moves after it are ignored\n";
        break;
      }
      expected->play(m);
    }
  } else {
    // The FEN keeps the space added after its last word, and the output is compared character for
    // character.
    wanted = "Error in FEN string: " + fen + "\ninfo string Invalid FEN: " + fenProblem + "\n";
    expected = std::make_unique<ReferenceGame>(StartFEN, false);
    for (const std::string& word : wordsOf(EarlierMoves))
      expected->play(moveFromUci(expected->position(), word));
  }

  std::unique_ptr<Engine> engine = makeFuzzEngine();
  const Position& root = engine->root();
  run(*engine, std::string("position startpos moves ") + EarlierMoves);
  // Set before the command under test, so that its FEN and castling moves are read in the chosen
  // mode.
  run(*engine, std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false"));
  const std::string output = run(*engine, command);
  if (output != wanted) problem = "printed \"" + output + "\"";
  if (problem.empty()) problem = boardDifference(expected->position(), root);
  if (problem.empty()) problem = boardProblem(root);
  if (problem.empty()) problem = historyDifference(*expected, root);
  if (problem.empty()) problem = drawDifference(*expected, root);
  return problem.empty() ? "" : "after \"" + command + "\": " + problem;
}
