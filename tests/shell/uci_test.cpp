/*
 * Drives the engine through single command lines and checks both the text it prints and the
 * position, table or options left behind. Each test gets a new engine from the fixture, whose
 * run() executes a line and hands back the captured output, while root is that engine's live
 * position. State carries over from one run() to the next inside a test, so the order of the lines
 * matters. The long-game test also replays its moves on a separate board to have keys to compare
 * with.
 */
#include <deque>
#include <string>
#include <vector>

#include "movegen/validity.h"
#include "search/tt.h"
#include "shell_fixture.h"
#include "test_games.h"

namespace {

class UciCommandTest : public ShellTest {};

TEST_F(UciCommandTest, RepliesOfSimpleCommands) {
  // The first word decides, after leading blanks, and it must match whole and in case. An unknown
  // line is echoed untrimmed, so three blanks come back as three blanks after the message's own
  // space.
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
      {"debug on", ""},
      {"debug off", ""},
      {"debug", "info string debug takes on or off\n"},
      {"register later", ""},
      {"register name Someone code 1234", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.reply) << '"' << c.line << '"';
}

// The table is sized when the interface asks whether the engine is ready,
// before any clock runs, and keeps its contents while "Hash" stays.
TEST_F(UciCommandTest, IsreadySizesTheTranspositionTable) {
  run("setoption name Hash value 4");
  EXPECT_EQ(run("isready"), "readyok\n");
  // Hash counts megabytes: 4 * 1048576 bytes over 65536 clusters is 64 bytes each, and doubling
  // the option doubles the count.
  EXPECT_EQ(engine->searcher().tt.clusterCount(), 65536u);
  const Key key = 0x123456789abcdef0ULL;
  engine->searcher().tt.store(key, 17, BOUND_EXACT, 4, makeMove(E2, E4), 0, 0);
  run("isready");
  TranspositionEntry e;
  EXPECT_TRUE(engine->searcher().tt.probe(key, e));
  run("setoption name Hash value 8");  // sized at the option already
  EXPECT_EQ(engine->searcher().tt.clusterCount(), 131072u);
  EXPECT_FALSE(engine->searcher().tt.probe(key, e));
}

TEST_F(UciCommandTest, QuitEndsTheLoop) {
  // execute() returns false only to end the command loop. Words after "quit" don't matter, but
  // "quitter" is another word and the loop goes on.
  EXPECT_FALSE(engine->execute("quit"));
  EXPECT_FALSE(engine->execute("quit now"));
  EXPECT_TRUE(engine->execute("quitter"));
  EXPECT_TRUE(engine->execute("isready"));
}

TEST_F(UciCommandTest, UciReplyListsIdentityAndOptions) {
  EXPECT_EQ(run("uci"), "id name Kestrun 14 based on Pelagor 2.1.1 64bit\nid author Tamberlo\n" +
                            options.optionsText() + "\nuciok\n");
}

TEST_F(UciCommandTest, KeyIsPrintedInHexadecimal) {
  std::string reply = run("key");
  // The labels take 29 characters, three 64-bit keys at most 48 digits and the newlines 3, so 80
  // and the terminator fit easily.
  char expected[200];
  std::snprintf(expected, sizeof expected, "key: %llx\nmaterial key: %llx\npawn key: %llx\n",
                static_cast<unsigned long long>(root.key()),
                static_cast<unsigned long long>(root.materialKey()),
                static_cast<unsigned long long>(root.pawnKey()));
  EXPECT_EQ(reply, expected);
}

TEST_F(UciCommandTest, PositionSetsUpAndPlaysMoves) {
  // Moves are played up to the first one that is not legal, and the rest are dropped: after "a1a2
  // h1g1 a2a1" the bad "e2e4" also stops "g1h1". A promotion without its piece letter counts as
  // not legal.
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
    // Starting afresh keeps a case from passing on the position its predecessor left.
    root.setFromFen(StartFEN, false);
    EXPECT_EQ(fenAfter(c.line), c.fen) << c.line;
  }
}

TEST_F(UciCommandTest, PositionCountsPlies) {
  run("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 10 moves e8d8 e1d1");
  // Move 10 with Black to move is ply 2 * (10 - 1) + 1 = 19, and the two moves make 21.
  EXPECT_EQ(root.gamePly(), 2 * 9 + 1 + 2);
}

TEST_F(UciCommandTest, RejectedFenLeavesPositionAndIgnoresMoves) {
  run("position startpos moves e2e4");
  std::string before = root.toFen();
  // e7e5 would be legal in the position that is kept, so an unchanged board shows that the moves
  // were skipped too.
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
  // Flipping swaps the colours and mirrors the ranks: White's pawn on e4 becomes Black's on e5,
  // and the turn passes to White.
  EXPECT_EQ(root.toFen(), "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  run("ucinewgame");
  EXPECT_EQ(root.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST_F(UciCommandTest, DisplayPrintsTheDiagram) {
  std::string reply = run("d");
  EXPECT_EQ(reply, root.diagram());
  EXPECT_NE(reply.find("Fen is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"),
            std::string::npos);
}

// Every move of a long game keeps a state of its own: the chain of earlier
// states holds the keys of the real game, back to its first position, and a
// repetition at its end is seen.
TEST_F(UciCommandTest, LongGamesKeepEveryState) {
  LongGame game;
  // An empty result means that the seed's game ended early, so the next seed is tried.
  for (unsigned seed = 1; game.moves.empty(); ++seed) game = randomLongGame(seed, 1200, 60);
  std::vector<Key> keys;  // of the game replayed on its own
  Position replay;
  replay.setFromFen(StartFEN, false);
  // States point to their predecessors, so they must not move in memory; a deque keeps its
  // elements in place when it grows at the end.
  std::deque<PositionState> states;
  keys.push_back(replay.key());
  for (const std::string& m : game.moves) {
    replay.doMove(moveFromUci(replay, m), states.emplace_back());
    keys.push_back(replay.key());
  }
  run("position startpos moves" + joined(game.moves));
  ASSERT_EQ(root.gamePly(), 1200);
  size_t back = 0;
  // Walks from the newest state to the oldest. 1200 moves give 1201 keys, so step 1200 meets
  // keys[0]; the bound check keeps the unsigned index from wrapping.
  for (const PositionState* s = root.state(); s; s = s->previous, ++back) {
    ASSERT_LT(back, keys.size());
    EXPECT_EQ(s->key, keys[keys.size() - 1 - back]) << back;
  }
  EXPECT_EQ(back, keys.size());

  // A piece out and back for each side returns to the game's last position.
  EXPECT_FALSE(isDraw(root));
  std::string outAndBack;
  auto reverse = [](const std::string& m) { return m.substr(2, 2) + m.substr(0, 2); };
  for (const ScoredMove& a : LegalMoves(root)) {
    // Captures and pawn moves can't be taken back by a later move.
    if (root.isCapture(a.move) || typeOf(root.movedPiece(a.move)) == Pawn) continue;
    PositionState sa;
    root.doMove(a.move, sa);
    for (const ScoredMove& b : LegalMoves(root)) {
      if (root.isCapture(b.move) || typeOf(root.movedPiece(b.move)) == Pawn) continue;
      PositionState sb;
      root.doMove(b.move, sb);
      const std::string ma = moveToUci(a.move, false), mb = moveToUci(b.move, false);
      // Only the first side's return is tried here. The second's is confirmed by the ply count of
      // 1204 below, since an illegal move would cut the list short.
      if (moveFromUci(root, reverse(ma)) != NoMove && outAndBack.empty())
        outAndBack = " " + ma + " " + mb + " " + reverse(ma) + " " + reverse(mb);
      root.undoMove(b.move);
    }
    // Undone before the break and before sa goes out of scope, so root is left at the game's end.
    root.undoMove(a.move);
    if (!outAndBack.empty()) break;
  }
  run("position startpos moves" + joined(game.moves) + outAndBack);
  ASSERT_EQ(root.gamePly(), 1204) << outAndBack;
  EXPECT_EQ(root.key(), keys.back());
  EXPECT_TRUE(isDraw(root));
}

TEST_F(UciCommandTest, PerftReport) {
  std::string reply = run("perft 1");
  // The time varies, so the comparison stops before its value.
  EXPECT_EQ(reply.rfind("\nNodes 20\nTime (ms) ", 0), 0u) << reply;
  EXPECT_NE(reply.find("\nNodes/second "), std::string::npos);
  EXPECT_EQ(reply.back(), '\n');
  // Depths below 1 are counted as depth 1, hence 20 nodes again.
  EXPECT_EQ(run("perft 0").rfind("\nNodes 20\n", 0), 0u);
  EXPECT_EQ(run("perft -5").rfind("\nNodes 20\n", 0), 0u);
  EXPECT_EQ(run("perft 3").rfind("\nNodes 8902\n", 0), 0u);
}

}  // namespace
