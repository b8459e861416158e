// The staged move picker serves every legal move once, in stage order, and
// orders by the histories; the histories move by their bounded rule.
#include "search/picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/check.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "search/history.h"
#include "test_tables.h"

namespace {

// Drains MoveSelector over these positions and compares the served moves with the legal ones, then
// checks their order against histories the tests write themselves. The main selector takes a hash
// move, killers and optional continuation histories; the quiescence selector takes a depth instead
// of killers. The fixture resets the history before each test, so differences in order come from
// what that test wrote. The last tests call the HistoryTable updates directly. Several tests use
// entries 0 and 1 by index, so new positions belong at the end.
const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",          // in check, king moves only
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmated
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",            // stalemate
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 2 3",
};

class PickerTest : public ::testing::Test {
 protected:
  // Only reset is called here, so the continuation tables stay unallocated until a test calls
  // allocate.
  void SetUp() override {
    initBoardTables();
    history.reset();
  }
  HistoryTable history;
};

// Runs the caller's selector to its end, so a selector can be drained only once. NoMove marks the
// end and is not part of the result.
std::vector<Move> drain(MoveSelector& picker) {
  std::vector<Move> served;
  for (Move m; (m = picker.selectNext()) != NoMove;) served.push_back(m);
  EXPECT_EQ(picker.selectNext(), NoMove);  // stays exhausted
  return served;
}

// A multiset keeps duplicates, so comparing it with the served moves exposes a move served twice
// as well as one left out.
std::multiset<Move> legalMoves(const Position& pos) {
  LegalMoves legal(pos);
  std::multiset<Move> set;
  for (const ScoredMove& sm : legal) set.insert(sm.move);
  return set;
}

TEST_F(PickerTest, MainPickerServesEveryLegalMoveOnceWhateverTheHints) {
  for (const char* fen : Positions) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false)) << fen;
    std::multiset<Move> legal = legalMoves(pos);
    std::vector<Move> all(legal.begin(), legal.end());
    // Hints: none, and legal moves (including captures) in every role.
    std::vector<Move> hints = {NoMove};
    // Takes every third legal move, at most five of them. With 20 legal moves these are indexes 0,
    // 3, 6, 9 and 12.
    for (size_t i = 0; i < all.size() && hints.size() < 6; i += 3) hints.push_back(all[i]);
    hints.push_back(makeMove(A1, A2));  // a killer that is rarely legal
    for (Move tt : hints) {
      // An illegal hint is tried only in the killer roles; the hash move given to the selector is
      // NoMove or legal.
      if (tt != NoMove && !isLegalMove(pos, tt)) continue;
      for (Move k : hints) {
        Move killers[2] = {k, hints.back()};
        // k fills two roles at once and may also equal tt, so one move can reach the selector by
        // several routes and must still come out once.
        MoveSelector picker(pos, history, tt, k, killers);
        std::vector<Move> served = drain(picker);
        EXPECT_EQ(std::multiset<Move>(served.begin(), served.end()), legal) << fen;
        if (tt != NoMove) {
          ASSERT_FALSE(served.empty());
          EXPECT_EQ(served.front(), tt);
        }
      }
    }
  }
}

TEST_F(PickerTest, NoLegalMoveGivesNoMoveAtOnce) {
  for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false));
    Move killers[2] = {NoMove, NoMove};
    MoveSelector picker(pos, history, NoMove, NoMove, killers);
    EXPECT_EQ(picker.selectNext(), NoMove) << fen;
    // The quiescence selector must also end at once, both when the side to move is in check and
    // when it is not.
    MoveSelector quiet(pos, history, NoMove, DepthQsChecks);
    EXPECT_EQ(quiet.selectNext(), NoMove) << fen;
  }
}

TEST_F(PickerTest, QuiescencePickerOffersCapturesAndChecksOnlyOnTheFirstLevel) {
  for (const char* fen : Positions) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, false));
    std::multiset<Move> legal = legalMoves(pos);
    CheckContext ci(pos);
    // The first two depths admit quiet checks; the last two admit only captures and promotions.
    for (Depth depth : {DepthZero, DepthQsChecks, DepthQsNoChecks, Depth(-6)}) {
      MoveSelector picker(pos, history, NoMove, depth);
      std::vector<Move> served = drain(picker);
      std::multiset<Move> servedSet(served.begin(), served.end());
      // In check the depth does not matter: all evasions are served, quiet ones too, so that a
      // mate can be told from a position with no good capture.
      if (pos.inCheck()) {
        EXPECT_EQ(servedSet, legal) << fen;
        continue;
      }
      EXPECT_EQ(servedSet.size(), served.size());
      for (Move m : served) {
        EXPECT_EQ(legal.count(m), 1u) << fen;
        bool tactical = pos.isCaptureOrPromotion(m);
        if (depth >= DepthQsChecks)
          EXPECT_TRUE(tactical || pos.givesCheck(m, ci)) << fen << " " << m;
        else
          EXPECT_TRUE(tactical) << fen << " " << m;
      }
    }
  }
}

TEST_F(PickerTest, QuietHashMoveIsDroppedBelowTheCheckingLevel) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[0], false));
  Move quiet = makeMove(E2, E4);
  MoveSelector withChecks(pos, history, quiet, DepthQsChecks);
  // The hash move is served at this level although e2e4 gives no check.
  EXPECT_EQ(withChecks.selectNext(), quiet);
  MoveSelector withoutChecks(pos, history, quiet, DepthQsNoChecks);
  // The start position has no captures, so once the quiet hash move is dropped nothing is left to
  // serve.
  EXPECT_EQ(withoutChecks.selectNext(), NoMove);
}

TEST_F(PickerTest, CaptureKillerIsServedWithTheCapturesNotAsKiller) {
  // Kiwipete with a capture and a quiet move as killers.
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[1], false));
  Move capture = makeMove(E2, A6);  // bishop takes bishop
  Move quiet = makeMove(A2, A3);
  ASSERT_TRUE(isLegalMove(pos, capture));
  // The capture sits in the first killer slot, so the killer stage has to pass over it and still
  // serve the quiet move in the second.
  Move killers[2] = {capture, quiet};
  MoveSelector picker(pos, history, NoMove, NoMove, killers);
  std::vector<Move> served = drain(picker);
  EXPECT_EQ(std::count(served.begin(), served.end(), capture), 1);
  EXPECT_EQ(std::count(served.begin(), served.end(), quiet), 1);
  // The quiet killer comes right after the last non-losing capture and
  // before every other quiet move; the capture comes before it.
  auto capturePos = std::find(served.begin(), served.end(), capture);
  auto quietPos = std::find(served.begin(), served.end(), quiet);
  EXPECT_LT(capturePos, quietPos);
  // If no other quiet move were served this would be end(), and the comparison below would still
  // hold.
  auto firstOtherQuiet = std::find_if(served.begin(), served.end(), [&](Move m) {
    return m != quiet && !pos.isCaptureOrPromotion(m);
  });
  EXPECT_LT(quietPos, firstOtherQuiet);
}

TEST_F(PickerTest, HashMoveThatIsAlsoKillerAndCaptureComesOnce) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[1], false));
  Move capture = makeMove(E2, A6);
  Move killers[2] = {capture, capture};
  // The same capture arrives as hash move, as both killers, as the fourth argument and from
  // capture generation; the later routes must skip it.
  MoveSelector picker(pos, history, capture, capture, killers);
  std::vector<Move> served = drain(picker);
  EXPECT_EQ(served.front(), capture);
  EXPECT_EQ(std::count(served.begin(), served.end(), capture), 1);
}

TEST_F(PickerTest, QuietPartitionIsNotStable) {
  // Generated scores 0, 5, 0, 3 (all others negative) are served 5, 3, then
  // the second zero, then the first.
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[0], false));
  ScoredMove quiets[MaxMoves];
  // The test needs the generation order, because the expected order of the two equal scores
  // depends on where they started.
  ScoredMove* last = generateQuiets(pos, quiets);
  ASSERT_GE(last - quiets, 4);
  const int scores[4] = {0, 5, 0, 3};
  for (ScoredMove* p = quiets; p < last; ++p) {
    int i = static_cast<int>(p - quiets);
    // The entry is written directly, so the scores are exact. The -7 keeps the remaining moves
    // below the four under test.
    history.quiet[White][moveFrom(p->move)][moveTo(p->move)] = int16_t(i < 4 ? scores[i] : -7);
  }
  Move killers[2] = {NoMove, NoMove};
  MoveSelector picker(pos, history, NoMove, NoMove, killers);
  std::vector<Move> served = drain(picker);
  ASSERT_GE(served.size(), 4u);
  // The start position has no captures, so the quiets begin at index 0. The expected order fits a
  // partition swapping from both ends: exchanging the first zero with the 3 turns 0, 5, 0, 3 into
  // 3, 5, second zero, first zero, and sorting the positive part gives 5, 3.
  EXPECT_EQ(served[0], quiets[1].move);
  EXPECT_EQ(served[1], quiets[3].move);
  EXPECT_EQ(served[2], quiets[2].move);
  EXPECT_EQ(served[3], quiets[0].move);
}

TEST_F(PickerTest, HistoryBonusSaturatesSmoothly) {
  // The cases fit new = old + bonus - old * |bonus| / HistoryMax. From 8192 a bonus of 1600 loses
  // 800 and gives 8992; from -8192 it gains 800 and gives -5792. At HistoryMax a positive bonus
  // cancels out, while a negative one counts double.
  struct Case {
    int start, bonus, expected;
  } const cases[] = {
      {0, 256, 256},
      {0, -1600, -1600},
      {8192, 1600, 8992},    // half way up: half the bonus
      {-8192, 1600, -5792},  // far below: more than the bonus
      {HistoryMax, 1600, HistoryMax},
      {-HistoryMax, -1600, -HistoryMax},
      {HistoryMax, -1600, HistoryMax - 3200},
  };
  for (const Case& c : cases) {
    HistoryEntry e{int16_t(c.start)};
    applyHistoryBonus(e, c.bonus);
    EXPECT_EQ(int(e), c.expected) << c.start << " " << c.bonus;
  }
  HistoryEntry e{0};
  for (int i = 0; i < 1000; ++i) {
    applyHistoryBonus(e, 1600);
    ASSERT_LE(int(e), HistoryMax);
  }
  // Each step shrinks as the entry nears the maximum, so the test accepts a small rounding gap
  // instead of demanding HistoryMax itself.
  EXPECT_GT(int(e), HistoryMax - 16);
}

TEST_F(PickerTest, ResetClearsEveryTableAndNoPieceHasNoContinuation) {
  // Addresses are compared: without tables the lookup must return the shared NoContinuation object
  // itself, not merely a table of zeros.
  EXPECT_EQ(&history.continuation(0, WhiteKnight, F3), &NoContinuation);  // not allocated yet
  history.allocate();
  history.updateQuiet(Black, makeMove(G8, F6), 500);
  history.updateCapture(WhiteKnight, D5, Pawn, 500);
  // Both values of back are updated and read separately, so each must reach its own table.
  for (int back = 0; back < 2; ++back) {
    history.updateContinuation(back, WhiteKnight, F3, BlackKnight, F6, 500);
    history.updateContinuation(back, NoPiece, F3, BlackKnight, F6, 500);  // dropped
    EXPECT_EQ(int(history.continuation(back, WhiteKnight, F3).entries[BlackKnight][F6]), 500);
    EXPECT_EQ(&history.continuation(back, NoPiece, F3), &NoContinuation);
  }
  // NoContinuation is shared by every lookup without a previous piece, so a write through NoPiece
  // would leak into all of them.
  EXPECT_EQ(int(NoContinuation.entries[BlackKnight][F6]), 0);
  // An entry at zero takes the bonus unchanged, so 500 is read back exactly.
  EXPECT_EQ(history.quietScore(Black, makeMove(G8, F6)), 500);
  EXPECT_EQ(history.captureScore(WhiteKnight, D5, Pawn), 500);
  history.reset();
  EXPECT_EQ(history.quietScore(Black, makeMove(G8, F6)), 0);
  EXPECT_EQ(history.captureScore(WhiteKnight, D5, Pawn), 0);
  for (int back = 0; back < 2; ++back)
    EXPECT_EQ(int(history.continuation(back, WhiteKnight, F3).entries[BlackKnight][F6]), 0);
}

TEST_F(PickerTest, QuietsOrderByTheSumOfMainAndContinuationHistories) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[0], false));
  const Move byMain = makeMove(G1, F3), byContinuation = makeMove(B1, C3);
  history.updateQuiet(White, byMain, 100);
  auto cont1 = std::make_unique<PieceToHistory>();
  auto cont2 = std::make_unique<PieceToHistory>();
  // The two continuation scores only win together: 80 + 80 = 160 beats the main history's 100,
  // while a single 80 does not.
  applyHistoryBonus(cont1->entries[WhiteKnight][C3], 80);
  applyHistoryBonus(cont2->entries[WhiteKnight][C3], 80);
  Move killers[2] = {NoMove, NoMove};

  MoveSelector mainOnly(pos, history, NoMove, NoMove, killers);
  std::vector<Move> served = drain(mainOnly);
  // The start position has 16 pawn moves and 4 knight moves, all quiet.
  ASSERT_EQ(served.size(), 20u);
  EXPECT_EQ(served[0], byMain);

  MoveSelector both(pos, history, NoMove, NoMove, killers, *cont1, *cont2);
  served = drain(both);
  ASSERT_EQ(served.size(), 20u);
  EXPECT_EQ(served[0], byContinuation);
  EXPECT_EQ(served[1], byMain);

  MoveSelector oneBack(pos, history, NoMove, NoMove, killers, *cont1);
  served = drain(oneBack);
  EXPECT_EQ(served[0], byMain);  // 100 against 80
  EXPECT_EQ(served[1], byContinuation);
}

TEST_F(PickerTest, CaptureHistoryReordersCapturesOfOneVictim) {
  // c4xd5 and Nb4xd5 both win a pawn; the pawn takes first until the
  // knight's capture has a history. A queen capture stays ahead of both.
  Position pos;
  ASSERT_TRUE(pos.setFromFen("4k3/6q1/8/3p4/1NP5/8/8/4K1R1 w - - 0 1", false));
  const Move byPawn = makeMove(C4, D5), byKnight = makeMove(B4, D5), ofQueen = makeMove(G1, G7);
  Move killers[2] = {NoMove, NoMove};
  // The first pass runs with empty capture histories, the second after the knight's capture has
  // been rewarded at the end of the first.
  for (int pass = 0; pass < 2; ++pass) {
    // Both selectors must order captures alike, so each pass drains the main one and the
    // quiescence one.
    for (int depthKind = 0; depthKind < 2; ++depthKind) {
      std::vector<Move> served;
      if (depthKind == 0) {
        MoveSelector picker(pos, history, NoMove, NoMove, killers);
        served = drain(picker);
      } else {
        MoveSelector picker(pos, history, NoMove, DepthQsNoChecks);
        served = drain(picker);
      }
      ASSERT_GE(served.size(), 3u);
      // The queen stays first in the second pass too: the victim's value outweighs even a capture
      // history that has been raised forty times.
      EXPECT_EQ(served[0], ofQueen);
      EXPECT_EQ(served[1], pass == 0 ? byPawn : byKnight) << pass << depthKind;
      EXPECT_EQ(served[2], pass == 0 ? byKnight : byPawn) << pass << depthKind;
    }
    for (int i = 0; i < 40; ++i) history.updateCapture(WhiteKnight, D5, Pawn, 1600);
  }
}

TEST_F(PickerTest, GainRecordsTheMoversGainOrDecays) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(Positions[0], false));
  Move m = makeMove(G1, F3);
  PositionState st;
  pos.doMove(m, st);
  // The evaluation after the move is from the opponent's side, so the gain is 50 - 30 = 20.
  history.updateGain(pos, m, 30, -50);
  EXPECT_EQ(history.gainOf(WhiteKnight, F3), 20);
  history.updateGain(pos, m, 30, -40);  // a gain of 10 only decays the entry
  EXPECT_EQ(history.gainOf(WhiteKnight, F3), 19);
  // A missing evaluation or a null move leaves the entry alone. Otherwise the null move's 90 - 30
  // = 60 would be recorded as a gain.
  history.updateGain(pos, m, ValueNone, -40);
  history.updateGain(pos, NullMove, 30, -90);
  EXPECT_EQ(history.gainOf(WhiteKnight, F3), 19);
}

}  // namespace
