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

namespace {
// countLegalMoves must agree with the legal list in the position and in
// every position one move later.
void expectCountMatchesList(Position& pos, const std::string& fen) {
  LegalMoves legal(pos);
  ASSERT_EQ(countLegalMoves(pos), legal.size()) << fen;
  PositionState st;
  for (const ScoredMove& m : legal) {
    pos.doMove(m.move, st);
    ASSERT_EQ(countLegalMoves(pos), LegalMoves(pos).size()) << fen << " after " << m.move;
    pos.undoMove(m.move);
  }
}
}  // namespace

TEST(Generators, CountedLegalMovesMatchTheLegalList) {
  initBoardTables();
  struct Case {
    const char* fen;
    bool chess960;
  } cases[] = {
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", false},          // en passant pinned along the rank
      {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", false},       // en passant blocks a check
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},        // en passant takes the checker
      {"1b2k3/8/8/3pP3/8/6K1/8/8 w - d6 0 1", false},      // en passant along a diagonal pin
      {"7b/6P1/5K2/8/8/8/8/k7 w - - 0 1", false},          // pinned pawn promotes onto its pinner
      {"4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", false},        // pinned pawn pushes along its file
      {"4k3/8/8/8/8/2b5/3Q4/4K3 w - - 0 1", false},        // pinned queen takes its pinner
      {"4k3/8/8/8/8/2b5/3R4/4K3 w - - 0 1", false},        // rook pinned on a diagonal
      {"4r1k1/8/8/8/8/3n4/4B3/4K3 w - - 0 1", false},      // pinned bishop cannot take the checker
      {"4r1k1/8/8/8/8/5n2/8/4K3 w - - 0 1", false},        // double check
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", false},           // no step back along the checking rank
      {"r6K/2P5/8/8/8/8/8/k7 w - - 0 1", false},           // a promotion blocks the check
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false},         // promotions by push and by capture
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false},       // castling through an attacked square
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},           // stalemate
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
      {"q3k3/8/8/8/8/8/8/rR2K3 w B - 0 1", true},          // long castling exposed on the a-file
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true},             // king b1, rook a1
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, c.chess960)) << c.fen;
    expectCountMatchesList(pos, c.fen);
  }
  for (auto [file, chess960] : {std::pair{"random1000.epd", false}, {"chess960.epd", true}}) {
    std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/" + file);
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
      std::string fen = line.substr(0, line.find(';'));
      Position pos;
      ASSERT_TRUE(pos.setFromFen(fen, chess960)) << fen;
      expectCountMatchesList(pos, fen);
      ++positions;
    }
    EXPECT_GT(positions, 900) << file;
  }
}
