/*
 * Writes a finished game as PGN text: the tags first, then the moves with a comment for each note.
 * The record's moves are replayed from its starting position, because algebraic notation depends
 * on the position in which a move is played. Words of the move text pass through one helper that
 * breaks lines, and the result closes the game.
 */
#include "match/pgn.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "movegen/notation.h"

namespace {

// Quotes and backslashes get a backslash before them, so a value such as an engine name or failure
// detail cannot end the tag early.
std::string tag(const std::string& name, const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "[" + name + " \"" + escaped + "\"]\n";
}

// The TimeControl tag's own form: "40/120", "60+0.5", or "1/0.05" for a
// fixed time a move.
std::string pgnTimeControl(const TimeControl& tc) {
  // The move time is put in the place of the base time to reuse the clock's formatting of seconds.
  if (tc.fixedMoveTime()) return "1/" + TimeControl{0, tc.moveTimeMs, 0, 0}.text();
  return tc.text();
}

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &local);
  return text;
}

}  // namespace

// A score of -250 at depth 8 after 1500 ms gives "-2.50/8 1.500s". The sign is always printed, for
// zero as well.
std::string moveCommentText(const MoveNote& note) {
  char text[64];
  std::string s;
  const SearchReport& r = note.search;
  if (r.hasScore) {
    if (r.mate) {
      s = std::string(r.value > 0 ? "+M" : "-M") + std::to_string(std::abs(r.value));
    } else {
      std::snprintf(text, sizeof text, "%+.2f", r.value / 100.0);
      s = text;
    }
    s += "/" + std::to_string(r.depth) + " ";
  }
  std::snprintf(text, sizeof text, "%.3fs", static_cast<double>(note.elapsedMs) / 1000);
  return s + text;
}

// With only one engine on fixed nodes the other still plays by the clock, so the time control is
// kept.
std::string pgnTimeControlTag(const GameRules& rules) {
  return rules.nodes[0] && rules.nodes[1] ? "-" : pgnTimeControl(rules.timeControl);
}

std::string pgnText(const GameRecord& record, const std::string engineNames[2], const TimeControl& tc) {
  return pgnText(record, engineNames, pgnTimeControl(tc));
}

std::string pgnText(const GameRecord& record, const std::string engineNames[2],
                    const std::string& timeControlTag) {
  const char* result = record.result == GameResult::WhiteWins   ? "1-0"
                       : record.result == GameResult::BlackWins ? "0-1"
                                                                : "1/2-1/2";
  std::string termination = gameEndText(record.end);
  // A failure replaces the general ending text with the engine at fault, the kind and the detail.
  if (record.failure)
    termination = engineNames[record.failedEngine] + " " + failureKindText(record.failure->kind) + ": " +
                  record.failure->detail;
  std::string s = tag("Event", "Kestrun match") + tag("Site", "?") + tag("Date", today()) +
                  tag("Round", std::to_string(record.setup.number + 1)) +
                  tag("White", engineNames[record.setup.whiteEngine]) +
                  tag("Black", engineNames[1 - record.setup.whiteEngine]) + tag("Result", result) +
                  (record.setup.chess960 ? tag("Variant", "Chess960") : "") + tag("SetUp", "1") +
                  tag("FEN", record.setup.fen) + tag("TimeControl", timeControlTag) +
                  tag("PlyCount", std::to_string(record.plies)) + tag("Termination", termination) + "\n";

  ChessGame game;
  game.start(record.setup.fen, record.setup.chess960);
  std::istringstream fen(record.setup.fen);
  std::string field;
  int moveNumber = 1;
  // The sixth FEN field is the move number. A shorter FEN leaves it at 1, and a field that is
  // zero, negative or no number is raised to 1.
  for (int i = 0; i < 6 && fen >> field; ++i)
    if (i == 5) moveNumber = std::max(1, std::atoi(field.c_str()));
  std::string line;
  // Keeps lines within 79 characters: after 70, a word of 8 still fits with its space, one of 9
  // starts a new line. A numbered move or a whole comment counts as one word and is not split.
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      s += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  };
  for (size_t i = 0; i < record.moves.size(); ++i) {
    Color us = game.sideToMove();
    // A Black move takes its number again after a comment, as the export
    // format asks.
    bool afterComment = i > 0 && i - 1 < record.notes.size();
    std::string number = us == White || i == 0 || afterComment
                             ? std::to_string(moveNumber) + (us == White ? ". " : "... ")
                             : "";
    Move m = game.legalMove(record.moves[i]);
    // The notation is made before the move is played, and from a copy, so the replayed game keeps
    // its own position.
    Position copy;
    copy.copyPosition(game.position());
    put(number + moveToSan(copy, m));
    if (i < record.notes.size()) put("{" + moveCommentText(record.notes[i]) + "}");
    game.play(m);
    if (us == Black) ++moveNumber;
  }
  // The result goes through the same wrapping; the last line is still in `line` and is added by
  // the return.
  put(result);
  return s + line + "\n\n";
}
