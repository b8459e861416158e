#include "eval/endgame.h"

#include <gtest/gtest.h>

#include "eval/material.h"
#include "eval_test_env.h"

namespace {

using EndgameTest = MaterialTableTest;

// Evaluation functions return the value for the side to move.
TEST_F(EndgameTest, EvaluationFunctions) {
  struct Case {
    const char* fen;
    Value expected;
  } cases[] = {
      // Queen a knight's jump from the cornered king: stalemate danger.
      {"7k/5Q2/8/8/8/8/8/K7 b - - 0 1", 0},
      {"7k/5Q2/8/8/8/8/8/K7 w - - 0 1", 2521 + 100 + 10 + 15000},
      {"7K/5q2/8/8/8/8/8/k7 b - - 0 1", 2521 + 100 + 10 + 15000},
      // Rook and two pawns against the bare king.
      {"8/8/8/3k4/8/8/PP6/R3K3 b - - 0 1", -(1270 + 2 * 258 + 20 + 60 + 15000)},
      // Bishop and knight: a dark bishop mates in a1/h8, a light one in a8/h1.
      {"7k/8/8/8/8/8/8/K1N1B3 w - - 0 1", 15000 + 10 + 200},
      {"k7/8/8/8/8/8/8/K1N1B3 w - - 0 1", 15000 + 10 + 130},
      {"k7/8/8/8/8/8/8/KBN5 w - - 0 1", 15000 + 10 + 200},
      {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", 15000 + 10 + 130},
      // King and pawn: bitbase win or draw.
      {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 15000 + 258 + 4},
      {"3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", -(15000 + 258 + 4)},
      {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 0},
      {"8/8/8/3p4/3k4/8/3K4/8 b - - 0 1", 0},
      {"8/8/8/8/3p4/3k4/8/3K4 w - - 0 1", -(15000 + 258 + 4)},
      // Rook against pawn: the king stands in front of the pawn.
      {"7k/8/8/8/3p4/8/8/R2K4 w - - 0 1", 1278 - 3},
      {"7k/8/8/8/3p4/8/8/R2K4 b - - 0 1", -(1278 - 3)},
      {"7k/8/8/8/8/8/1b6/KR6 w - - 0 1", 100},
      {"7k/8/8/8/8/8/3R4/n1K5 w - - 0 1", 100 + 70 + 10},
      {"7k/8/8/8/8/8/3Q4/r1K5 w - - 0 1", 1280 + 100 + 10},
      // Queen against a c-pawn on the seventh.
      {"8/8/8/7Q/8/8/2pk4/K7 w - - 0 1", 452 - 8 * 2},
      {"8/8/8/7Q/8/8/2pk4/K7 b - - 0 1", -(452 - 8 * 2)},
      {"8/8/8/7Q/8/4k3/3p4/K7 w - - 0 1", ValueNone},   // d-pawn: not a drawing file
      {"8/8/8/8/8/3k4/2p5/K1Q5 w - - 0 1", ValueNone},  // queen on the promotion square
      {"8/8/8/8/2p5/3k4/8/K6Q w - - 0 1", ValueNone},   // pawn short of the seventh
      // Two bishops against a knight.
      {"k7/8/8/8/8/8/8/KBB4n w - - 0 1", 857 + 10 + 32 * 7 + 8 * (8 - 2)},
      {"8/8/4k3/8/8/8/8/KNN5 w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const MaterialInfo& e = probe(c.fen);
    ASSERT_NE(e.evalFn, nullptr) << c.fen;
    EXPECT_EQ(e.evalFn->rate(pos), c.expected) << c.fen;
  }
}

// Scaling functions: 0..128, or 255 when they leave it to the default.
TEST_F(EndgameTest, ScalingFunctions) {
  struct Case {
    const char* fen;
    Color strong;
    ScaleFactor expected;
  } cases[] = {
      // Rook in front of its a7 pawn, defending king on g7.
      {"R7/P5k1/8/8/8/8/r7/4K3 w - - 0 1", White, 0},
      {"4k3/R7/8/8/8/8/p5K1/r7 b - - 0 1", Black, 0},
      // Philidor position: defending rook on the sixth rank.
      {"3k4/8/r7/3PK3/8/8/8/7R w - - 0 1", White, 0},
      // Rook pawns only, king in the corner's reach.
      {"6k1/8/8/7P/7P/8/8/K7 w - - 0 1", White, 0},
      {"6k1/8/8/6P1/7P/8/8/K7 w - - 0 1", White, 255},
      // Bishop of the wrong colour for the rook pawn.
      {"1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", White, 0},
      {"8/2k5/8/8/P7/8/8/2B1K3 w - - 0 1", White, 16},
      {"8/8/8/8/P7/5k2/8/2B1K3 w - - 0 1", White, 255},
      {"8/2k5/8/8/P7/8/8/1B2K3 w - - 0 1", White, 255},  // the right bishop
      // Knight and rook pawn on the seventh, defending king in the corner.
      {"7k/7P/8/8/8/8/8/K5N1 w - - 0 1", White, 0},
      {"8/8/8/8/8/8/p5n1/K1k5 w - - 0 1", Black, 0},
      // Bishop and pawn against bishop: king in front, or opposite bishops.
      {"4k3/8/8/4P3/8/8/1B6/K4b2 w - - 0 1", White, 0},
      {"3k4/8/8/4P3/4b3/8/1B6/K7 w - - 0 1", White, 0},
      {"8/4P3/8/b7/8/6k1/1B6/K7 w - - 0 1", White, 255},  // same colour, pawn far
      // Bishop and pawn against knight: king in front.
      {"4k3/8/8/4P3/8/8/1B6/K4n2 w - - 0 1", White, 0},
      // Queen against rook and pawn fortress.
      {"6k1/6p1/5r2/8/8/8/8/Q3K3 w - - 0 1", White, 0},
      {"6k1/6p1/8/5r2/8/8/8/Q3K3 w - - 0 1", White, 255},
  };
  for (const Case& c : cases) {
    const MaterialInfo& e = probe(c.fen);
    ASSERT_NE(e.scaleFn[c.strong], nullptr) << c.fen;
    EXPECT_EQ(e.scaleFn[c.strong]->rate(pos), c.expected) << c.fen;
  }
}

TEST_F(EndgameTest, PawnAgainstPawnUsesTheBitbase) {
  // The KPK answer with the other pawn ignored: a draw scales to 0.
  const MaterialInfo& drawn = probe("8/3k4/8/3K4/3P4/8/7p/8 w - - 0 1");
  EXPECT_EQ(drawn.scaleFn[White]->rate(pos), 0);
  const MaterialInfo& won = probe("3k4/8/3K4/3P4/8/8/7p/8 w - - 0 1");
  EXPECT_EQ(won.scaleFn[White]->rate(pos), 255);
  // Advanced pawns off the a-file are left to the normal evaluation.
  const MaterialInfo& advanced = probe("8/3k4/8/2KP4/8/8/7p/8 w - - 0 1");
  EXPECT_EQ(advanced.scaleFn[White]->rate(pos), 255);
}

}  // namespace
