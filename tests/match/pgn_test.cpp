// The PGN of a driver's game: its move comments carry the engine's score,
// depth and time in the form tools that read tournament games expect.
#include <gtest/gtest.h>

#include "match/pgn.h"
#include "test_tables.h"

namespace {

// With mate set, value is a signed count of moves to mate; otherwise it is in hundredths of a
// pawn, so 31 is written +0.31.
MoveNote note(bool hasScore, bool mate, int value, int depth, int64_t ms) {
  MoveNote n;
  n.search.hasScore = hasScore;
  n.search.mate = mate;
  n.search.value = value;
  n.search.depth = depth;
  n.elapsedMs = ms;
  return n;
}

}  // namespace

TEST(MatchPgn, MoveComments) {
  struct Case {
    MoveNote note;
    const char* text;
  } cases[] = {
      {note(true, false, 31, 12, 105), "+0.31/12 0.105s"},
      {note(true, false, -250, 7, 1500), "-2.50/7 1.500s"},
      {note(true, false, 0, 1, 0), "+0.00/1 0.000s"},
      {note(true, true, 5, 20, 50), "+M5/20 0.050s"},
      {note(true, true, -3, 9, 12), "-M3/9 0.012s"},
      {note(false, false, 0, 0, 7), "0.007s"},
  };
  // Without a score the depth is left out too, and the time stands alone. Milliseconds become
  // seconds with three decimals: 105 gives 0.105s.
  for (const Case& c : cases) EXPECT_EQ(moveCommentText(c.note), c.text);
}

TEST(MatchPgn, CommentsFollowTheirMovesAndBlackIsNumberedAfterThem) {
  initProgramTables();
  GameRecord r;
  r.setup.fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // Moves are in the engines' coordinate form; the PGN needs the position to turn g1f3 into Nf3,
  // which is why the tables are set up first.
  r.moves = {"e2e4", "e7e5", "g1f3"};
  // One note for each move, at the same index.
  r.notes = {note(true, false, 20, 10, 100), note(true, false, -15, 11, 90), note(true, true, 2, 3, 5)};
  r.plies = 3;
  r.result = GameResult::Draw;
  r.end = GameEnd::Adjudication;
  const std::string names[2] = {"engine1", "engine2"};
  std::string pgn = pgnText(r, names, "-");
  EXPECT_NE(pgn.find("[TimeControl \"-\"]"), std::string::npos) << pgn;
  // The line feed in front pins the move text to the start of a line, so nothing can precede move
  // 1.
  EXPECT_NE(pgn.find("\n1. e4 {+0.20/10 0.100s} 1... e5 {-0.15/11 0.090s} 2. Nf3 {+M2/3 0.005s} 1/2-1/2\n"),
            std::string::npos)
      << pgn;
}
