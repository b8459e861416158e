// Properties of the move generators beyond perft counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "board/check.h"
#include "movegen/movegen.h"
#include "test_tables.h"

namespace {
std::multiset<Move> asSet(const ScoredMove* begin, const ScoredMove* end) {
  std::multiset<Move> s;
  for (const ScoredMove* p = begin; p != end; ++p) s.insert(p->move);
  return s;
}
}  // namespace

TEST(Generators, KindsPartitionTheMovesAndChecksReallyCheck) {
  initBoardTables();
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/random1000.epd");
  std::string line;
  int positions = 0, checks = 0;
  while (std::getline(in, line) && positions < 600) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(line.substr(0, line.find(';')), false));
    ++positions;
    ScoredMove a[MaxMoves], b[MaxMoves], c[MaxMoves];
    if (pos.inCheck()) {
      ScoredMove* e = generateEvasions(pos, a);
      EXPECT_EQ(asSet(a, e).size(), static_cast<size_t>(e - a)) << line;  // no duplicates
      continue;
    }
    ScoredMove* ea = generateCaptures(pos, a);
    ScoredMove* eb = generateQuiets(pos, b);
    ScoredMove* ec = generateNonEvasions(pos, c);
    std::multiset<Move> both = asSet(a, ea);
    for (Move m : asSet(b, eb)) both.insert(m);
    EXPECT_EQ(both, asSet(c, ec)) << line;
    for (ScoredMove* p = a; p != ea; ++p)
      EXPECT_TRUE(pos.isCapture(p->move) || promotionType(p->move) == Queen) << line;

    CheckContext ci(pos);
    ScoredMove* ek = generateChecks(pos, b);
    EXPECT_EQ(asSet(b, ek).size(), static_cast<size_t>(ek - b)) << line;
    for (ScoredMove* p = b; p != ek; ++p) {
      Move m = p->move;
      EXPECT_TRUE(pos.givesCheck(m, ci)) << line << " " << m;
      EXPECT_TRUE(!pos.isCapture(m) || moveKind(m) == MovePromotion) << line;
      EXPECT_TRUE(moveKind(m) != MovePromotion || promotionType(m) == Knight) << line;
      EXPECT_TRUE(asSet(c, ec).count(m)) << line;
      ++checks;
    }
  }
  EXPECT_GT(checks, 50);
}

TEST(Generators, OrderOfTheStartPosition) {
  initBoardTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  ScoredMove list[MaxMoves];
  ScoredMove* end = generateNonEvasions(pos, list);
  ASSERT_EQ(end - list, 20);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(typeOf(pos.movedPiece(list[i].move)), Pawn);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(typeOf(pos.movedPiece(list[i].move)), Knight);
  EXPECT_EQ(generateCaptures(pos, list) - list, 0);
  ASSERT_TRUE(pos.setFromFen("3k4/8/8/8/8/8/4p3/K7 b - - 0 1", false));
  end = generateCaptures(pos, list);
  ASSERT_EQ(end - list, 1);
  EXPECT_EQ(list[0].move, makePromotion(E2, E1, Queen));
  end = generateQuiets(pos, list);
  EXPECT_EQ(list[0].move, makePromotion(E2, E1, Rook));
  EXPECT_EQ(list[1].move, makePromotion(E2, E1, Bishop));
  EXPECT_EQ(list[2].move, makePromotion(E2, E1, Knight));
}
