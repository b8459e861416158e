// PGN games to training records: the reading of PGN, of the scores in move
// comments, and the positions that come out of the fixture files of the two
// usual comment forms, and of the match driver's own games.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "datagen/pgn_convert.h"
#include "match/chess_game.h"
#include "match/match_runner.h"
#include "match/openings.h"
#include "test_tables.h"

// Scores in pawns come back in hundredths, so "+12.5/20" gives 1250, and "-0.004/9" comes to 0.
// The rows without a score show what the form needs: "0.105s" has no slash, "+0.31/ 0.1s" no depth
// after it, and "+M/20" no number after the M.
TEST(PgnConvert, CommentScoresReadFromTheMoversSide) {
  struct Case {
    const char* comment;
    bool scored, mate;
    // Hundredths of a pawn, or for a mate the signed number after the M: "-M3/30" gives -3.
    int value;
  } cases[] = {
      {"+0.31/12 0.105s, n=5012, sd=18", true, false, 31},
      {"-1.05/15 0.2s", true, false, -105},
      {"0.00/1 0.001s", true, false, 0},
      {"+0.31/12", true, false, 31},
      {"-0.004/9", true, false, 0},
      {"+12.5/20", true, false, 1250},
      {"+M5/20 0.1s", true, true, 5},
      {"-M3/30, n=100", true, true, -3},
      {"book", false, false, 0},
      {"", false, false, 0},
      {"White resigns", false, false, 0},
      {"0.105s", false, false, 0},
      {"+0.31/ 0.1s", false, false, 0},
      {"+M/20", false, false, 0},
  };
  for (const Case& c : cases) {
    std::optional<CommentScore> s = commentScore(c.comment);
    ASSERT_EQ(s.has_value(), c.scored) << c.comment;
    // Rows that expect no score end here, as an empty optional must not be read; their mate and
    // value fields are only fillers.
    if (!s) continue;
    EXPECT_EQ(s->mate, c.mate) << c.comment;
    EXPECT_EQ(s->value, c.value) << c.comment;
  }
}

TEST(PgnConvert, TheReaderKeepsTheMainLineAndItsComments) {
  // Each oddity here must leave no trace in the moves: the escape line, the comment before the
  // first move, the $1, the nested variation with its own exf4, and the number in "2...Nc6". Of
  // the two comments after e4 the first is kept, and the line break inside a comment becomes a
  // space. The first game has no result after its last move, though its Result tag says 1-0.
  std::istringstream in(
      "% an escape line\n"
      "[Event \"say \\\"hi\\\"\"]\n[Result \"1-0\"]\n\n"
      "{before any move} 1.e4 $1 {first} {second} e5 2. Nf3 (2. f4 {gambit} (2. d4) exf4) ; to the end\n"
      "2...Nc6 {multi\nline} 3. Bb5\n\n"
      "[Event \"next\"]\n1. d4 d5 1/2-1/2\n");
  PgnReader reader(in);
  PgnGame game;
  ASSERT_TRUE(reader.next(game));
  EXPECT_EQ(game.tag("Event"), "say \"hi\"");
  EXPECT_EQ(game.tag("Result"), "1-0");
  // A tag that the game does not have reads as an empty string.
  EXPECT_EQ(game.tag("FEN"), "");
  EXPECT_EQ(game.termination, "");  // the next game's tags end it
  struct Expected {
    const char* san;
    const char* comment;
  } moves[] = {{"e4", "first"}, {"e5", ""}, {"Nf3", "to the end"}, {"Nc6", "multi line"}, {"Bb5", ""}};
  // A wrong count has to stop the test here, because the loop indexes the expected moves by the
  // game's own size.
  ASSERT_EQ(game.moves.size(), std::size(moves));
  for (size_t i = 0; i < game.moves.size(); ++i) {
    EXPECT_EQ(game.moves[i].san, moves[i].san) << i;
    EXPECT_EQ(game.moves[i].comment, moves[i].comment) << i;
  }
  // The same PgnGame is filled again, so nothing of the first game may remain: two moves, not
  // seven.
  ASSERT_TRUE(reader.next(game));
  EXPECT_EQ(game.tag("Event"), "next");
  EXPECT_EQ(game.moves.size(), 2u);
  EXPECT_EQ(game.termination, "1/2-1/2");
  // At the end of the input next() returns false, which is how a caller's loop over the games
  // ends.
  EXPECT_FALSE(reader.next(game));
}

TEST(PgnConvert, FixtureGamesGiveTheirScoredQuietPositions) {
  initBoardTables();
  struct Position {
    const char* fen;
    // The sign does not follow the side to move: 25 with Black to move is still good for White.
    int score;  // White's view
    RecordResult result;
  };
  struct Case {
    const char* file;
    // The two counts do not overlap: the four games of fastchess.pgn give 2 converted and 2
    // skipped.
    int games, skipped;
    std::vector<Position> positions;
  } cases[] = {
      // Book moves, captures, a position in check, mate scores and a
      // promotion give no record; castling does. The third game has no
      // result, the fourth an illegal move.
      {"fastchess.pgn", 2, 2,
       {{"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 31, WhiteWon},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 25, WhiteWon},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 40, WhiteWon},
        {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 35, WhiteWon},
        {"r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 5", 25, WhiteWon},
        {"r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 1 5", 60, WhiteWon},
        {"r1bqkbnr/1pp3pp/p1p2p2/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 0 6", 90, WhiteWon},
        {"r1bqkbnr/1pp3pp/p1p2p2/4p3/3PP3/5N2/PPP2PPP/RNBQ1RK1 b kq - 0 6", 80, WhiteWon},
        {"r3kbnr/1pp3pp/p1p5/4p3/4P1b1/5N2/PPP2PPP/RNBR2K1 w kq - 0 9", 100, WhiteWon},
        {"r2k1bnr/1pp3pp/p1p1b3/4N3/4P3/8/PPP2PPP/RNB3K1 w - - 1 11", 150, WhiteWon},
        {"4k3/1P3p2/8/4P3/8/8/6K1/8 b - - 3 50", -10, WhiteWon},
        {"4k3/1P6/5P2/8/8/8/6K1/8 b - - 0 51", 300, WhiteWon}}},
      // A variation and annotations passed over; Chess960 castling.
      {"cutechess.pgn", 2, 0,
       {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 10, BlackWon},
        {"rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR b KQkq - 0 1", 5, BlackWon},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2", -50, BlackWon},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 30", 5, Drawn},
        {"r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 30", 2, Drawn},
        {"r4rk1/8/8/8/8/8/8/2KR3R w - - 2 31", 0, Drawn},
        {"r4rk1/3R4/8/8/8/8/8/2K4R b - - 3 31", 0, Drawn}}},
  };
  std::string out = (std::filesystem::temp_directory_path() / "kestrun_pgn_test.bin").string();
  for (const Case& c : cases) {
    // All cases share one output path, so each starts without the file; records left by the case
    // before or by an aborted run could otherwise be counted.
    std::filesystem::remove(out);
    std::string printed;
    // The file name is built by joining string literals, so KESTRUN_TEST_DATA must itself be a
    // literal. The converter's messages are gathered to explain a wrong skip count.
    PgnConversionSummary summary = convertPgnFiles({std::string(KESTRUN_TEST_DATA "/datagen/") + c.file}, out,
                                                   [&](const std::string& s) { printed += s; });
    // Skipped games are no error: fastchess.pgn has two of them and still has to pass this.
    EXPECT_FALSE(summary.error) << c.file;
    EXPECT_EQ(summary.games, c.games) << c.file;
    EXPECT_EQ(summary.skipped, c.skipped) << c.file << ": " << printed;
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(readRecordFile(out, records));
    // The records are compared by index, so their order in the file counts as well, and a shorter
    // or longer file must stop here first.
    ASSERT_EQ(records.size(), c.positions.size()) << c.file;
    EXPECT_EQ(summary.positions, static_cast<int64_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(recordFen(records[i]), c.positions[i].fen) << c.file << " " << i;
      EXPECT_EQ(records[i].score, c.positions[i].score) << c.positions[i].fen;
      EXPECT_EQ(records[i].result, c.positions[i].result) << c.positions[i].fen;
    }
  }
  std::filesystem::remove(out);
}

// The match driver's own PGN, with its move comments, converts without a
// skipped game into records of real positions of those games.
TEST(PgnConvert, TheMatchDriversGamesConvert) {
  initProgramTables();
  MatchSettings s;
  // Both sides run the same binary and differ only in name, engine1 and engine2.
  for (int e : {0, 1}) {
    s.engines[e].name = "engine" + std::to_string(e + 1);
    s.engines[e].command = KESTRUN_BINARY;
    s.engines[e].options = {{"Threads", "1"}, {"Hash", "16"}};
  }
  // A small node limit for each side and a cap on the plies keep the four games short.
  s.rules.nodes[0] = s.rules.nodes[1] = 400;
  s.rules.maxPlies = 120;
  s.games = 4;
  s.concurrency = 2;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  s.pgnPath = (dir / "kestrun_driver_games.pgn").string();
  const std::string out = (dir / "kestrun_driver_games.bin").string();
  // A failed ASSERT leaves the test before the removals at its end, so files of an earlier run may
  // still be there; old games would upset the exact count of 4 below.
  std::filesystem::remove(s.pgnPath);
  std::filesystem::remove(out);
  std::vector<std::string> openings;
  std::string error;
  ASSERT_TRUE(readOpenings(KESTRUN_MATCH_OPENINGS, openings, error)) << error;
  std::string report;
  MatchOutcome m = runMatch(s, openings, [&](const std::string& t) { report += t; });
  // The counts below hold only if all the games were played properly, so an engine failure ends
  // the test here with the driver's report.
  ASSERT_EQ(m.failures, 0) << report;

  std::string printed;
  PgnConversionSummary summary = convertPgnFiles({s.pgnPath}, out, [&](const std::string& t) { printed += t; });
  EXPECT_FALSE(summary.error);
  EXPECT_EQ(summary.games, 4) << printed;
  EXPECT_EQ(summary.skipped, 0) << printed;
  std::vector<TrainingRecord> records;
  ASSERT_TRUE(readRecordFile(out, records));
  // Only a lower bound, a little over five records a game on average, since how many positions
  // qualify depends on the engine's play.
  EXPECT_GT(records.size(), 20u) << printed;
  EXPECT_EQ(summary.positions, static_cast<int64_t>(records.size()));
  // Each record has to stand on its own: its FEN is set up as a new game, which must be accepted
  // and must not already be over. Earlier moves are not part of a FEN, so repetitions play no role
  // here.
  for (const TrainingRecord& r : records) {
    ChessGame game;
    ASSERT_TRUE(game.start(recordFen(r))) << recordFen(r);
    EXPECT_EQ(game.outcome(), GameEnd::None) << recordFen(r);
  }
  std::filesystem::remove(s.pgnPath);
  std::filesystem::remove(out);
}
