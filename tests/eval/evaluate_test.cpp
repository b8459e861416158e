#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "eval/net_evaluate.h"
#include "eval/trace.h"
#include "eval_test_env.h"

namespace {

class EvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override { initEvalTestEnv(); }
  void TearDown() override { testEvalOptions() = EvalOptions{}; }

  static Value eval(const std::string& fen, Value* margin = nullptr) {
    Position pos;
    EXPECT_TRUE(pos.setFromFen(fen, false)) << fen;
    Value m;
    Value v = evaluate(pos, testEvalTables(), m);
    if (margin) *margin = m;
    return v;
  }

  // Every position and its colour mirror, with the weights read for the
  // side to move each time (the king-danger weights depend on that side).
  // The summed score before blending must be exactly the negation; the
  // final values may differ by 8 where the rounding to a multiple of 8
  // meets a tie (12 rounds to 16, -12 to -8).
  static void expectMirrorSymmetry(const std::vector<std::string>& fens, bool chess960) {
    ASSERT_GT(fens.size(), 40u);
    for (const std::string& fen : fens) {
      Position pos;
      ASSERT_TRUE(pos.setFromFen(fen, chess960)) << fen;
      Value margin, mirroredMargin;
      TraceSummary summary, mirroredSummary;
      useTestWeights(testEvalOptions(), pos.sideToMove());
      Value v = evaluate(pos, testEvalTables(), margin);
      ASSERT_EQ(evaluateTraced(pos, testEvalTables(), margin, summary), v);
      Score total = summary.terms[White][TraceTotal];
      pos.flip();
      useTestWeights(testEvalOptions(), pos.sideToMove());
      Value mirrored = evaluate(pos, testEvalTables(), mirroredMargin);
      ASSERT_EQ(evaluateTraced(pos, testEvalTables(), mirroredMargin, mirroredSummary), mirrored);
      EXPECT_EQ(margin, mirroredMargin) << fen;
      EXPECT_LE(v < 0 ? -v : v, 31782) << fen;
      ASSERT_EQ(summary.complete, mirroredSummary.complete) << fen;
      if (!summary.complete) {
        EXPECT_EQ(v, mirrored) << fen;
        continue;
      }
      EXPECT_EQ(scoreSub(0, total), mirroredSummary.terms[White][TraceTotal]) << fen;
      EXPECT_EQ(summary.phase, mirroredSummary.phase) << fen;
      EXPECT_EQ(summary.scale, mirroredSummary.scale) << fen;
      EXPECT_EQ(summary.margins[White], mirroredSummary.margins[Black]) << fen;
      EXPECT_LE(std::abs(v - mirrored), 8) << fen;
      if (summary.value + mirroredSummary.value != 0) {
        // Only a rounding tie may break the symmetry.
        Value raw = summary.value + mirroredSummary.value;
        EXPECT_EQ(std::abs(raw), 8) << fen;
      }
    }
  }
};

// Random placements with unusual material (many queens or knights, lone
// kings, pawns everywhere they may stand), kept when the FEN parser accepts
// them. Under the sanitizers this also checks every table read.
std::vector<std::string> randomPlacements(int count) {
  std::mt19937 rng(20261222);
  const char pieces[] = "PNBRQpnbrq";
  std::vector<std::string> fens;
  Position pos;
  while (static_cast<int>(fens.size()) < count) {
    char board[64];
    for (char& c : board) c = 0;
    auto place = [&](char piece, bool pawn) {
      for (;;) {
        int s = rng() % 64;
        if (board[s] || (pawn && (s < 8 || s >= 56))) continue;
        board[s] = piece;
        return;
      }
    };
    place('K', false);
    place('k', false);
    int n = rng() % 24;
    int kind = rng() % 4;  // bias some boards towards one piece type
    for (int i = 0; i < n; ++i) {
      char piece = pieces[rng() % 10];
      if (kind == 1 && rng() % 2) piece = rng() % 2 ? 'Q' : 'q';
      if (kind == 2 && rng() % 2) piece = rng() % 2 ? 'N' : 'n';
      if (kind == 3 && rng() % 2) piece = rng() % 2 ? 'P' : 'p';
      place(piece, piece == 'P' || piece == 'p');
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
      int empty = 0;
      for (int f = 0; f < 8; ++f) {
        char c = board[8 * r + f];
        if (!c) {
          ++empty;
          continue;
        }
        if (empty) fen += char('0' + empty);
        empty = 0;
        fen += c;
      }
      if (empty) fen += char('0' + empty);
      if (r) fen += '/';
    }
    fen += rng() % 2 ? " w - - 0 1" : " b - - 0 1";
    testing::internal::CaptureStdout();  // rejected boards print an error line
    bool ok = pos.setFromFen(fen, false);
    testing::internal::GetCapturedStdout();
    if (ok) fens.push_back(fen);
  }
  return fens;
}

// Any int a net gives stays below the known-win values, in order, and a
// clear value keeps its sign.
TEST(NetValueToSearch, StaysWithinTheSearchsBoundsInOrder) {
  const int cps[] = {-INT32_MAX, -100000000, -1000, -1, 0, 1, 1000, 100000000, INT32_MAX};
  Value previous = -ValueKnownWin;
  for (int cp : cps) {
    const Value v = netValueToSearch(cp);
    EXPECT_GT(v, -ValueKnownWin) << cp;
    EXPECT_LT(v, ValueKnownWin) << cp;
    EXPECT_GE(v, previous) << cp;
    if (std::abs(cp) >= 1000) {
      EXPECT_EQ(v > 0, cp > 0) << cp;
    }
    previous = v;
  }
}

TEST_F(EvaluateTest, StartPositionIsTheTempoBonusForEitherSide) {
  useTestWeights(testEvalOptions(), White);
  EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 24);
  useTestWeights(testEvalOptions(), Black);
  EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 24);
}

TEST_F(EvaluateTest, MirroredPositionsEvaluateAlikeWithDefaultWeights) {
  expectMirrorSymmetry(readFens("eval/symmetry.epd"), false);
  expectMirrorSymmetry(readFens("eval/endgames.epd"), false);
  expectMirrorSymmetry(readFens("eval/symmetry960.epd"), true);
}

TEST_F(EvaluateTest, RandomPlacementsEvaluateAlikeWhenMirrored) {
  expectMirrorSymmetry(randomPlacements(3000), false);
}

TEST_F(EvaluateTest, MirroredPositionsEvaluateAlikeWithChangedWeights) {
  testEvalOptions().mobilityMg = 160;
  testEvalOptions().mobilityEg = 40;
  testEvalOptions().passedPawnsMg = 30;
  testEvalOptions().passedPawnsEg = 190;
  testEvalOptions().space = 200;
  testEvalOptions().aggressiveness = 170;
  testEvalOptions().cowardice = 60;
  expectMirrorSymmetry(readFens("eval/symmetry.epd"), false);
  expectMirrorSymmetry(readFens("eval/endgames.epd"), false);
  testEvalOptions().analyseMode = true;
  expectMirrorSymmetry(readFens("eval/symmetry.epd"), false);
}

TEST_F(EvaluateTest, AnalyseModeMakesKingSafetyIndependentOfTheEngineSide) {
  testEvalOptions().aggressiveness = 200;
  testEvalOptions().cowardice = 10;
  testEvalOptions().analyseMode = true;
  for (const std::string& fen : readFens("eval/symmetry.epd")) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false));
    Value m1, m2;
    useTestWeights(testEvalOptions(), White);
    Value asWhite = evaluate(pos, testEvalTables(), m1);
    useTestWeights(testEvalOptions(), Black);
    EXPECT_EQ(asWhite, evaluate(pos, testEvalTables(), m2)) << fen;
  }
}

TEST_F(EvaluateTest, CowardiceWeighsTheEnginesOwnKing) {
  // The margin is the danger of the side to move's king, which is the
  // engine's own king when the weights are read for the side to move.
  int attacked = 0;
  for (const std::string& fen : readFens("eval/symmetry.epd")) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false));
    Value margin;
    testEvalOptions().cowardice = 100;
    useTestWeights(testEvalOptions(), pos.sideToMove());
    evaluate(pos, testEvalTables(), margin);
    if (margin > 0) ++attacked;
    testEvalOptions().cowardice = 0;
    useTestWeights(testEvalOptions(), pos.sideToMove());
    evaluate(pos, testEvalTables(), margin);
    EXPECT_EQ(margin, 0) << fen;
    useTestWeights(testEvalOptions(),
                          pos.sideToMove() ^ 1);  // now "Aggressiveness" weighs it
    Value asOpponent;
    evaluate(pos, testEvalTables(), asOpponent);
    EXPECT_GE(asOpponent, 0);
  }
  EXPECT_GT(attacked, 10);
}

TEST_F(EvaluateTest, SpecialisedEndgameFunctionsDecideWithZeroMargin) {
  useTestWeights(testEvalOptions(), White);
  Value margin = 99;
  // King, bishop and knight mate: a known win for the side with the pieces.
  Value v = eval("8/8/8/4k3/8/8/8/KBN5 w - - 0 1", &margin);
  EXPECT_GT(v, ValueKnownWin);
  EXPECT_EQ(margin, 0);
  EXPECT_LT(eval("8/8/8/4k3/8/8/8/KBN5 b - - 0 1"), -ValueKnownWin);
  // A queen against a pawn that is not a rook or bishop pawn on the seventh
  // falls back to the normal evaluation.
  EXPECT_LT(eval("8/8/8/8/8/2k5/3p4/KQ6 w - - 0 1"), ValueKnownWin);
}

TEST_F(EvaluateTest, EndgamePhaseRules) {
  useTestWeights(testEvalOptions(), White);
  struct Case {
    const char* fen;
    Value expected;
  } cases[] = {
      // Black to move, no queen, king without safe squares, pawns blocked,
      // bishop buried: no move, so a draw.
      {"7k/5K1p/7P/8/8/8/8/N7 b - - 0 1", 0},
      // A pinned knight never moves: stalemate.
      {"8/7p/8/8/8/1kb5/1N1n4/K7 w - - 0 1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.fen), c.expected) << c.fen;
  // A pinned bishop next to its king can still take the pinner.
  EXPECT_LT(eval("8/7p/8/8/8/1kb5/1B1n4/K7 w - - 0 1"), 0);
}

// The endgame trapped-piece pass lowers the mobility term: a queen left at
// home with little room, a bishop whose every square is lost, a king with
// nowhere to go. Expected: White's mobility table entries minus the penalty.
TEST_F(EvaluateTest, TrappedPiecesLoseMobilityInTheEndgame) {
  struct Case {
    const char* fen;
    Score mobility;
  } cases[] = {
      // Queen a1 with no square: (-10, -18), less 1279 for staying at home.
      {"4k2r/7p/8/8/8/8/PP6/QK6 w - - 0 1", makeScore(-10, -18 - 1279)},
      {"4k2r/7p/8/8/8/8/PP6/Q1K5 w - - 0 1", makeScore(-8, -13 - 1279)},  // one square
      // The rook on the c-file takes the king's last squares: 400 for the king
      // and twice as much for the queen.
      {"2r1k3/7p/8/8/8/8/PP6/QK6 w - - 0 1", makeScore(-10, -18 - 400 - 2558)},
      // Bishop a7: b8 is the king's, b6 a defended pawn: half the bishop.
      {"2k5/B1p5/1p6/8/8/8/7P/6K1 w - - 0 1", makeScore(-11, -16 - 857 / 2)},
      // With the pawn on b6 undefended the bishop can take it.
      {"2k5/B7/1p6/8/8/8/7P/6K1 w - - 0 1", makeScore(3, -2)},
  };
  useTestWeights(testEvalOptions(), White);
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    Value margin;
    TraceSummary summary;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    ASSERT_TRUE(summary.complete) << c.fen;
    EXPECT_EQ(summary.terms[White][TraceMobility], weighted(c.mobility, testEvalTables().weights.mobility))
        << c.fen;
  }
}

TEST_F(EvaluateTest, OppositeColouredBishopsScaleTheEndgame) {
  struct Case {
    const char* fen;
    ScaleFactor scale;
  } cases[] = {
      {"7k/4P3/8/8/8/7b/8/K1B5 w - - 0 1", 8},      // bishops and one pawn
      {"7k/p3P3/8/8/8/7b/P7/K1B5 w - - 0 1", 32},   // bishops and more pawns
      {"r6k/p3P3/8/8/8/7b/P7/KRB5 w - - 0 1", 50},  // other pieces too
      {"7k/p3P3/8/8/8/6b1/P7/K1B5 w - - 0 1", 64},  // same-coloured bishops
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    useTestWeights(testEvalOptions(), White);
    Value margin;
    TraceSummary summary;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    ASSERT_TRUE(summary.complete) << c.fen;
    EXPECT_EQ(summary.scale, c.scale) << c.fen;
  }
}

TEST_F(EvaluateTest, RookShutInByItsKing) {
  struct Case {
    const char* fen;
    Score rooks;
  } cases[] = {
      {"4k3/p7/8/8/8/6P1/5P1P/5KR1 w - - 0 1", makeScore(-148, 0)},  // mobility 2
      {"4k3/p7/8/8/8/8/5PPP/4K1R1 w - - 0 1", makeScore(-148, 0)},
      {"4k3/p7/8/8/8/8/5PPP/4K1R1 w K - 0 1", makeScore(-74, 0)},  // may still castle
      {"4k3/p7/8/8/8/8/5PP1/4K1R1 w - - 0 1", 0},                  // h-file open
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    useTestWeights(testEvalOptions(), White);
    Value margin;
    TraceSummary summary;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    EXPECT_EQ(summary.terms[White][TraceRooks], c.rooks) << c.fen;
  }
}

TEST_F(EvaluateTest, PassedPawnsAndPawnRaces) {
  struct Case {
    const char* fen;
    TraceTerm term;
    Score expected;
  } cases[] = {
      // Relative ranks 2 and 3 earn the same base (0, 20).
      {"4k3/8/8/8/8/8/3P4/4K2n w - - 0 1", TracePassedPawns, makeScore(0, 20 * 259 / 256)},
      {"4k3/8/8/8/8/3P4/8/4K2n w - - 0 1", TracePassedPawns, makeScore(0, 20 * 259 / 256)},
      // White queens in 5 plies, Black's h-pawn needs 10: (0, 1280 - 5 * 32).
      {"K7/7p/8/4P3/8/8/8/k7 w - - 0 1", TraceUnstoppable, makeScore(0, 1120)},
      // With Black's pawn two steps further the race is too close.
      {"K7/8/8/4P3/8/7p/8/k7 w - - 0 1", TraceUnstoppable, 0},
      // Locked a-pawns; the e-pawn wins the race unless its path is occupied.
      {"K7/p7/P7/4P3/8/8/8/7k w - - 0 1", TraceUnstoppable, makeScore(0, 1120)},
      {"K3k3/p7/P7/4P3/8/8/8/8 w - - 0 1", TraceUnstoppable, 0},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    useTestWeights(testEvalOptions(), White);
    Value margin;
    TraceSummary summary;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    ASSERT_TRUE(summary.complete) << c.fen;
    EXPECT_EQ(summary.terms[White][c.term], c.expected) << c.fen;
  }
}

TEST_F(EvaluateTest, CorneredBishopInChess960) {
  struct Case {
    const char* fen;
    bool chess960;
    Score bishops;
  } cases[] = {
      {"4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1", true, makeScore(-200, -200)},  // pawn blocked
      {"4k3/8/8/8/8/2P5/1P6/B3K3 w - - 0 1", true, makeScore(-100, -100)},  // second pawn
      {"4k3/8/8/8/8/8/1P6/B3K3 w - - 0 1", true, makeScore(-50, -50)},
      {"4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1", false, 0},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, c.chess960)) << c.fen;
    useTestWeights(testEvalOptions(), White);
    Value margin;
    TraceSummary summary;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    EXPECT_EQ(summary.terms[White][TraceBishops], c.bishops) << c.fen;
  }
  // The same rule for Black in the h8 corner.
  Position pos;
  ASSERT_TRUE(pos.setFromFen("4k2b/6p1/6p1/8/8/8/8/4K3 w - - 0 1", true));
  Value margin;
  TraceSummary summary;
  evaluateTraced(pos, testEvalTables(), margin, summary);
  EXPECT_EQ(summary.terms[Black][TraceBishops], makeScore(-200, -200));
}

TEST_F(EvaluateTest, LockedPawnChainsEndTheEvaluationEarly) {
  useTestWeights(testEvalOptions(), White);
  struct Case {
    const char* fen;
    bool early;
  } cases[] = {
      {"4k3/8/8/pppppppp/PPPPPPPP/8/8/4K2N w - - 0 1", true},      // eight pairs
      {"4k3/8/8/pppppp2/PPPPPP2/8/8/4K2N w - - 0 1", true},        // six pairs
      {"4k3/8/7p/ppppp3/PPPPP3/7P/8/4K2N w - - 0 1", false},       // five pairs
      {"r3k2r/8/8/pppppp2/PPPPPP2/8/8/R2QK1NR w - - 0 1", false},  // phase above 44
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false));
    Value margin;
    TraceSummary summary;
    Value v = evaluateTraced(pos, testEvalTables(), margin, summary);
    EXPECT_EQ(!summary.complete, c.early) << c.fen;
    if (c.early) {
      EXPECT_LT(std::abs(v), 1000 / 8) << c.fen;
    }
  }
}

TEST_F(EvaluateTest, TraceTotalsMatchTheEvaluation) {
  for (const std::string& fen : readFens("eval/symmetry.epd")) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false));
    useTestWeights(testEvalOptions(), pos.sideToMove());
    Value margin, tracedMargin;
    Value v = evaluate(pos, testEvalTables(), margin);
    TraceSummary summary;
    ASSERT_EQ(evaluateTraced(pos, testEvalTables(), tracedMargin, summary), v) << fen;
    EXPECT_EQ(tracedMargin, margin);
    if (!summary.complete) continue;
    EXPECT_EQ(pos.sideToMove() == White ? summary.value : -summary.value, v) << fen;
    EXPECT_EQ(summary.margins[pos.sideToMove()], margin);
    // The recorded rows add up to the total, up to the rounding of the
    // separately weighted mobility and space rows.
    Score sum = 0;
    for (int t : {TraceMaterialPsq, TraceImbalance, TracePawns})
      sum = scoreAdd(sum, summary.terms[White][t]);
    for (int t : {TraceKnights, TraceBishops, TraceRooks, TraceQueens, TraceKingSafety,
                  TraceThreats, TracePassedPawns})
      sum = scoreAdd(sum, scoreSub(summary.terms[White][t], summary.terms[Black][t]));
    Score total = summary.terms[White][TraceTotal];
    Score rest = scoreSub(total, sum);
    Score mob = scoreSub(summary.terms[White][TraceMobility], summary.terms[Black][TraceMobility]);
    Score space = scoreSub(summary.terms[White][TraceSpace], summary.terms[Black][TraceSpace]);
    bool race = !pos.nonPawnMaterial(White) || !pos.nonPawnMaterial(Black);
    if (race) rest = scoreSub(rest, summary.terms[White][TraceUnstoppable]);
    rest = scoreSub(rest, scoreAdd(mob, space));
    EXPECT_EQ(egValue(summary.terms[White][TraceSpace]), 0);
    EXPECT_EQ(egValue(summary.terms[Black][TraceSpace]), 0);
    EXPECT_LE(std::abs(mgValue(rest)), 2) << fen;
    EXPECT_LE(std::abs(egValue(rest)), 2) << fen;
  }
}

TEST_F(EvaluateTest, ValuesStayOutOfTheMateRange) {
  useTestWeights(testEvalOptions(), White);
  const char* fens[] = {
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/7k/K7 w - - 0 1",
      "QQQQQQQQ/QQ6/8/8/8/8/pppppp1k/K7 b - - 0 1",
      "1k6/8/8/8/8/8/RRRRRRRR/QQQQQQQK w - - 0 1",
  };
  for (const char* fen : fens) {
    Position pos;
    if (!pos.setFromFen(fen, false)) continue;  // unplayable material is rejected
    Value margin;
    Value v = evaluate(pos, testEvalTables(), margin);
    EXPECT_LE(v < 0 ? -v : v, 31782) << fen;
  }
}

}  // namespace
