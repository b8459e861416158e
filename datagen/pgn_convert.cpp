/*
 * Turns scored PGN games into training records. Each file is read game by game; a game is replayed
 * on a board from its start position, and the score in each move's comment decides whether the
 * position before that move is kept. A game's records are gathered in full before anything is
 * written, so a game that breaks off at an unreadable move leaves nothing in the output. One
 * writer serves all the input files: an input that cannot be opened is passed over, while a failed
 * write ends the conversion.
 */
#include "datagen/pgn_convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "datagen/san.h"

// Looks only at the first word, up to a space or comma. "+0.31/12 0.105s" gives the value "+0.31"
// and depth "12", hence 31; "-M5/20" gives a mate with value -5; "book" fails the digit test.
std::optional<CommentScore> commentScore(const std::string& comment) {
  size_t end = comment.find_first_of(" ,");
  std::string word = comment.substr(0, end);
  size_t slash = word.find('/');
  std::string value = word.substr(0, slash);
  if (slash != std::string::npos) {
    std::string depth = word.substr(slash + 1);
    // The depth may be missing, but a slash must be followed by digits alone. This also refuses a
    // result such as "1/2-1/2", which would otherwise read as a score of 1.
    if (depth.empty() || depth.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  int sign = 1;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    sign = value[0] == '-' ? -1 : 1;
    value.erase(0, 1);
  }
  if (value.empty()) return std::nullopt;
  CommentScore score;
  if (value[0] == 'M') {
    value.erase(0, 1);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    score.mate = true;
    score.value = sign * std::atoi(value.c_str());
    return score;
  }
  // The sign is already gone, so this refuses a second sign and the words "inf" and "nan", all of
  // which strtod would take.
  if (!std::isdigit(static_cast<unsigned char>(value[0]))) return std::nullopt;
  char* rest = nullptr;
  double pawns = std::strtod(value.c_str(), &rest);
  if (*rest || !std::isfinite(pawns)) return std::nullopt;
  // The cap keeps the result within 100000 centipawns, well inside an int. Rounding matters
  // because 0.29 * 100 comes out just below 29 and would be cut to 28.
  score.value = sign * static_cast<int>(std::lround(std::min(pawns, 1000.0) * 100));
  return score;
}

bool pgnGameRecords(const PgnGame& game, std::vector<TrainingRecord>& records, std::string& problem) {
  records.clear();
  std::string resultTag = game.tag("Result");
  RecordResult result = Drawn;
  if (resultTag == "1-0") {
    result = WhiteWon;
  } else if (resultTag == "0-1") {
    result = BlackWon;
  } else if (resultTag != "1/2-1/2") {
    problem = "no result";
    return false;
  }
  std::string fen = game.tag("FEN");
  if (fen.empty()) fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  std::string variant = game.tag("Variant");
  for (char& c : variant) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool chess960 = variant.find("960") != std::string::npos || variant.find("fischer") != std::string::npos;
  Position pos;
  std::string why;
  if (!pos.setFromFen(fen, chess960, &why)) {
    problem = "FEN " + fen + ": " + why;
    return false;
  }
  // The move number is the sixth FEN field. A shorter FEN leaves it at 1, and a value below 1 is
  // raised to 1.
  std::istringstream fields(fen);
  std::string field;
  int fullmove = 1;
  for (int i = 0; i < 6 && fields >> field; ++i)
    if (i == 5) fullmove = std::max(1, std::atoi(field.c_str()));

  // A deque does not move its elements when it grows at the end, so the states given to earlier
  // doMove calls keep their addresses; a vector would relocate them.
  std::deque<PositionState> states;
  for (size_t i = 0; i < game.moves.size(); ++i) {
    const PgnMove& pm = game.moves[i];
    Move m = moveFromSan(pos, pm.san);
    if (m == NoMove) {
      problem = "move " + std::to_string(i + 1) + " \"" + pm.san + "\" is not a legal move of " + pos.toFen();
      records.clear();
      return false;
    }
    std::optional<CommentScore> score = commentScore(pm.comment);
    // Tested before the move is made, since the record describes the position the mover faced. A
    // move that fails the test is still played below.
    if (score && !score->mate && !pos.inCheck() && !pos.isCaptureOrPromotion(m)) {
      // Comment scores are from the mover's side and records take White's: +0.50 on a Black move
      // becomes -50.
      int whiteScore = pos.sideToMove() == White ? score->value : -score->value;
      records.push_back(makeRecord(pos, fullmove, whiteScore, result));
    }
    // Has to come before doMove, which changes the side to move.
    if (pos.sideToMove() == Black) ++fullmove;
    states.emplace_back();
    pos.doMove(m, states.back());
  }
  return true;
}

std::string PgnConversionSummary::text() const {
  return "games " + std::to_string(games) + ", skipped " + std::to_string(skipped) + ", positions " +
         std::to_string(positions) + "\n";
}

PgnConversionSummary convertPgnFiles(const std::vector<std::string>& paths, const std::string& outPath,
                                     const std::function<void(const std::string&)>& print) {
  PgnConversionSummary summary;
  RecordWriter writer;
  if (!writer.open(outPath)) {
    print("cannot write " + outPath + "\n");
    summary.error = true;
    return summary;
  }
  for (const std::string& path : paths) {
    std::ifstream in(path);
    if (!in) {
      print("cannot read " + path + "\n");
      summary.error = true;
      continue;
    }
    PgnReader reader(in);
    std::vector<TrainingRecord> records;
    PgnGame game;
    // The number advances for skipped games too, so messages give a game's place in its file.
    for (int number = 1; reader.next(game); ++number) {
      std::string problem;
      if (!pgnGameRecords(game, records, problem)) {
        ++summary.skipped;
        print(path + ": game " + std::to_string(number) + " skipped: " + problem + "\n");
        continue;
      }
      if (!writer.write(records)) {
        print("cannot write " + outPath + "\n");
        summary.error = true;
        return summary;
      }
      ++summary.games;
      summary.positions += static_cast<int64_t>(records.size());
    }
  }
  return summary;
}
