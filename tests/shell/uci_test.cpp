#include <string>

#include "search/tt.h"
#include "shell_fixture.h"

namespace {

class UciCommandTest : public ShellTest {};

TEST_F(UciCommandTest, RepliesOfSimpleCommands) {
  struct Case {
    const char* line;
    const char* reply;
  } cases[] = {
      {"isready", "readyok\n"},
      {"  isready  extra words", "readyok\n"},
      {"", "Unknown command: \n"},
      {"   ", "Unknown command:    \n"},
      {"Go depth 1", "Unknown command: Go depth 1\n"},
      {"QUIT", "Unknown command: QUIT\n"},
      {"isready2", "Unknown command: isready2\n"},
      {"ucinewgame", ""},
      {"position", ""},
      {"position nonsense e2e4", ""},
      {"flip", ""},
      {"perft", ""},
      {"perft x", ""},
      {"stop", ""},
      {"ponderhit", ""},
      {"Stop", "Unknown command: Stop\n"},
      {"stopit", "Unknown command: stopit\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.reply) << '"' << c.line << '"';
}

// The table is sized when the interface asks whether the engine is ready,
// before any clock runs, and keeps its contents while "Hash" stays.
TEST_F(UciCommandTest, IsreadySizesTheTranspositionTable) {
  run("setoption name Hash value 4");
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_EQ(TT.clusterCount(), 65536u);
  const Key key = 0x123456789abcdef0ULL;
  TT.store(key, 17, BOUND_EXACT, 4, makeMove(E2, E4), 0, 0);
  run("isready");
  TranspositionEntry e;
  EXPECT_TRUE(TT.probe(key, e));
  run("setoption name Hash value 8");
  run("isready");
  EXPECT_EQ(TT.clusterCount(), 131072u);
  EXPECT_FALSE(TT.probe(key, e));
}

TEST_F(UciCommandTest, QuitEndsTheLoop) {
  EXPECT_FALSE(executeCommand(root, "quit"));
  EXPECT_FALSE(executeCommand(root, "quit now"));
  EXPECT_TRUE(executeCommand(root, "quitter"));
  EXPECT_TRUE(executeCommand(root, "isready"));
}

TEST_F(UciCommandTest, UciReplyListsIdentityAndOptions) {
  EXPECT_EQ(run("uci"), "id name Kestrun 14 based on Pelagor 2.1.1 64bit\nid author Tamberlo\n" +
                            Options.optionsText() + "\nuciok\n");
}

TEST_F(UciCommandTest, KeyIsPrintedInHexadecimal) {
  std::string reply = run("key");
  char expected[200];
  std::snprintf(expected, sizeof expected, "key: %llx\nmaterial key: %llx\npawn key: %llx\n",
                static_cast<unsigned long long>(root.key()),
                static_cast<unsigned long long>(root.materialKey()),
                static_cast<unsigned long long>(root.pawnKey()));
  EXPECT_EQ(reply, expected);
}

TEST_F(UciCommandTest, PositionSetsUpAndPlaysMoves) {
  struct Case {
    const char* line;
    const char* fen;  // as toFen writes it
  } cases[] = {
      {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
      // The word after "startpos" is always dropped.
      {"position startpos e2e4 d2d4", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -"},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves xx a1a2", "8/8/8/8/8/8/8/K6k w - -"},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2 h1g1 a2a1 e2e4 g1h1",
       "8/8/8/8/8/8/8/K5k1 b - -"},
      // En passant, castling and promotion in UCI text.
      {"position fen 4k3/8/8/8/3p4/8/4P3/R3K2R w KQ - 0 1 moves e2e4 d4e3 e1c1",
       "4k3/8/8/8/8/4p3/8/2KR3R b - -"},
      {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n", "1N2k3/8/8/8/8/8/8/4K3 b - -"},
      {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8", "4k3/1P6/8/8/8/8/8/4K3 w - -"},
  };
  for (const Case& c : cases) {
    root.setFromFen(StartFEN, false);
    EXPECT_EQ(fenAfter(c.line), c.fen) << c.line;
  }
}

TEST_F(UciCommandTest, PositionCountsPlies) {
  run("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 10 moves e8d8 e1d1");
  EXPECT_EQ(root.startPly(), 2 * 9 + 1 + 2);
}

TEST_F(UciCommandTest, RejectedFenLeavesPositionAndIgnoresMoves) {
  run("position startpos moves e2e4");
  std::string before = root.toFen();
  std::string reply = run("position fen 8/8/8/8/8/8/8/K6X w - - 0 1 moves e7e5");
  EXPECT_EQ(reply.rfind("Error in FEN string: ", 0), 0u) << reply;
  EXPECT_EQ(root.toFen(), before);
}

TEST_F(UciCommandTest, Chess960FollowsTheOption) {
  const char* line = "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
  run(line);
  EXPECT_FALSE(root.chess960());
  run("setoption name UCI_Chess960 value true");
  run(line);
  EXPECT_TRUE(root.chess960());
  run("position startpos");
  EXPECT_FALSE(root.chess960());  // startpos never consults the option
}

TEST_F(UciCommandTest, UcinewgameAndFlip) {
  run("position startpos moves e2e4");
  run("flip");
  EXPECT_EQ(root.toFen(), "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  run("ucinewgame");
  EXPECT_EQ(root.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST_F(UciCommandTest, DisplayPrintsTheDiagram) {
  std::string reply = run("d");
  EXPECT_EQ(reply, root.diagram());
  EXPECT_NE(reply.find("Fen is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"),
            std::string::npos);
}

// 120 plies in one command: the state ring wraps, and the repetition at the
// end is still seen because the records it needs were not reused.
TEST_F(UciCommandTest, LongGamesWrapTheStateRing) {
  const std::string shuffle = " g1f3 g8f6 f3g1 f6g8";
  std::string moves;
  for (char file = 'a'; file <= 'h'; ++file) {
    std::string w = std::string(1, file) + '2' + file + '4';
    std::string b = std::string(1, file) + '7' + file + '5';
    moves += shuffle + shuffle + shuffle + " " + w + " " + b;
  }
  run("position startpos moves" + moves + " g1f3 g8f6 f3g1");
  EXPECT_FALSE(root.isDraw());
  run("position startpos moves" + moves + shuffle + shuffle);
  EXPECT_EQ(root.toFen(), "rnbqkbnr/8/8/pppppppp/PPPPPPPP/8/8/RNBQKBNR w KQkq -");
  EXPECT_EQ(root.startPly(), 120);
  EXPECT_EQ(root.rule50(), 8);
  EXPECT_TRUE(root.isDraw());
}

TEST_F(UciCommandTest, PerftReport) {
  std::string reply = run("perft 1");
  EXPECT_EQ(reply.rfind("\nNodes 20\nTime (ms) ", 0), 0u) << reply;
  EXPECT_NE(reply.find("\nNodes/second "), std::string::npos);
  EXPECT_EQ(reply.back(), '\n');
  EXPECT_EQ(run("perft 0").rfind("\nNodes 20\n", 0), 0u);
  EXPECT_EQ(run("perft -5").rfind("\nNodes 20\n", 0), 0u);
  EXPECT_EQ(run("perft 3").rfind("\nNodes 8902\n", 0), 0u);
}

}  // namespace
