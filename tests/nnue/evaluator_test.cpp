// The incremental evaluation against the portable one from scratch, along
// random walks that make and unmake every kind of move, and the colour
// mirror.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "nnue/evaluator.h"
#include "nnue/random_net.h"
#include "test_tables.h"

using namespace nnue;

namespace {

const Network& testNet(int hidden = 256, int outputRange = 127) {
  static std::deque<std::pair<std::pair<int, int>, Network>> nets;
  for (auto& [shape, net] : nets)
    if (shape == std::pair{hidden, outputRange}) return net;
  const auto bytes = randomNetFile(11, {hidden, outputRange});
  auto& [shape, net] = nets.emplace_back(std::pair{hidden, outputRange}, Network{});
  std::string problem;
  EXPECT_TRUE(net.read(bytes.data(), bytes.size(), problem)) << problem;
  return net;
}

// The kinds of move a set of walks met, so that the test shows it met them.
struct Seen {
  int captures = 0, enPassant = 0, promotions = 0, underPromotions = 0, shortCastling = 0,
      longCastling = 0, kingStays = 0, kingOntoRook = 0, rookOntoKing = 0, nullMoves = 0,
      unmakes = 0, overflows = 0;
};

void count(const Position& pos, Move m, Seen& seen) {
  const Square from = moveFrom(m), to = moveTo(m);
  switch (moveKind(m)) {
    case MoveCastling: {
      const bool kingSide = to > from;
      const Square kingTo = makeSquare(kingSide ? FileG : FileC, rankOf(from));
      const Square rookTo = makeSquare(kingSide ? FileF : FileD, rankOf(from));
      ++(kingSide ? seen.shortCastling : seen.longCastling);
      seen.kingStays += kingTo == from;
      seen.kingOntoRook += kingTo == to;
      seen.rookOntoKing += rookTo == from;
      break;
    }
    case MoveEnPassant: ++seen.enPassant; break;
    case MovePromotion:
      ++seen.promotions;
      seen.underPromotions += promotionType(m) != Queen;
      seen.captures += !pos.isEmpty(to);
      break;
    default: seen.captures += !pos.isEmpty(to); break;
  }
}

bool special(Move m) { return moveKind(m) != MoveNormal; }

// A random walk from fen: mostly moves (castling, en passant and promotions
// taken half the time they are there), some unmakes and null moves; the
// evaluation checked after most moves, so that some updates span several
// plies, after every unmake, and all the way back at the end.
void walk(const Network& net, const std::string& fen, bool chess960, unsigned seed, int steps,
          Seen& seen) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(fen, chess960)) << fen;
  Evaluator ev(net);
  ev.reset(pos);
  std::mt19937 random(seed);
  std::deque<PositionState> states;
  std::vector<Move> line;
  const auto where = [&] {
    std::string text = fen + " moves";
    for (Move m : line) text += " " + moveToUci(m, chess960);
    return text;
  };
  const auto unmake = [&] {
    if (line.back() == NullMove)
      pos.undoNullMove();
    else
      pos.undoMove(line.back());
    ev.pop();
    states.pop_back();
    line.pop_back();
    ++seen.unmakes;
    EXPECT_EQ(ev.evaluate(pos), referenceEvaluate(net, pos)) << "after unmaking: " << where();
  };
  for (int step = 0; step < steps; ++step) {
    const unsigned r = random() % 100;
    const LegalMoves legal(pos);
    if (!line.empty() && (r < 20 || legal.size() == 0)) {
      unmake();
      continue;
    }
    if (legal.size() == 0) break;
    if (r < 26 && !pos.inCheck()) {
      ev.pushNull();
      pos.doNullMove(states.emplace_back());
      line.push_back(NullMove);
      ++seen.nullMoves;
    } else {
      std::vector<Move> specials;
      for (const ScoredMove& m : legal)
        if (special(m.move)) specials.push_back(m.move);
      const Move m = !specials.empty() && random() % 2 ? specials[random() % specials.size()]
                                                       : legal.moves[random() % legal.size()].move;
      count(pos, m, seen);
      ev.push(pos, m);
      pos.doMove(m, states.emplace_back());
      line.push_back(m);
    }
    if (random() % 4 != 0) {
      EXPECT_EQ(ev.evaluate(pos), referenceEvaluate(net, pos)) << where();
    }
  }
  while (!line.empty()) unmake();
}

const char* const StandardStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/pppq1ppp/2n1bn2/2bpp3/2BPP3/2N1BN2/PPPQ1PPP/R3K2R b KQkq - 0 1",
    // Double pushes beside enemy pawns: en passant.
    "4k3/p1p1p1p1/8/1P1P1P1P/1p1p1p1p/8/P1P1P1P1/4K3 w - - 0 1",
    // Promotions, with and without a capture, for both sides.
    "1r2k3/PPP5/8/8/8/8/5ppp/K5R1 w - - 0 1",
    "1r2k3/PPP5/8/8/8/8/5ppp/K5R1 b - - 0 1",
};

// Castling where the king stays, or king and rook land on each other's
// squares.
const char* const Chess960Starts[] = {
    "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1",
    "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1",
    "r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 b GAga - 0 1",
    "r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w GAga - 0 1",
    "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
};

std::vector<std::string> epdPositions(const std::string& file) {
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/" + file);
  std::vector<std::string> fens;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) fens.push_back(line.substr(0, line.find(';')));
  return fens;
}

}  // namespace

class NnueEvaluator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initBoardTables(); }
};

TEST_F(NnueEvaluator, IncrementalEqualsFreshAlongRandomWalks) {
  Seen seen;
  unsigned seed = 1;
  for (const char* fen : StandardStarts)
    for (int i = 0; i < 3; ++i) walk(testNet(), fen, false, seed++, 300, seen);
  for (const char* fen : Chess960Starts)
    for (int i = 0; i < 3; ++i) walk(testNet(), fen, true, seed++, 300, seen);
  const struct {
    const char* kind;
    int count;
  } kinds[] = {{"captures", seen.captures},
               {"en passant", seen.enPassant},
               {"promotions", seen.promotions},
               {"under-promotions", seen.underPromotions},
               {"short castling", seen.shortCastling},
               {"long castling", seen.longCastling},
               {"castling, the king staying", seen.kingStays},
               {"castling, the king onto the rook's square", seen.kingOntoRook},
               {"castling, the rook onto the king's square", seen.rookOntoKing},
               {"null moves", seen.nullMoves},
               {"unmakes", seen.unmakes}};
  for (const auto& k : kinds) EXPECT_GT(k.count, 0) << k.kind;
}

// Other hidden sizes take the kernels' smaller tiles; output weights beyond
// 127 take the portable output path.
TEST_F(NnueEvaluator, IncrementalEqualsFreshForOtherShapes) {
  const struct {
    int hidden, outputRange;
  } shapes[] = {{16, 127}, {48, 127}, {400, 127}, {256, 2000}};
  for (const auto& s : shapes) {
    Seen seen;
    walk(testNet(s.hidden, s.outputRange), StandardStarts[1], false, 5, 200, seen);
    walk(testNet(s.hidden, s.outputRange), Chess960Starts[1], true, 6, 200, seen);
  }
}

// Deeper than the stack: the evaluator rebuilds from the board there, and
// is right again on the way back.
TEST_F(NnueEvaluator, PushesPastTheStackStayExact) {
  Position pos;
  pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
  Evaluator ev(testNet());
  ev.reset(pos);
  const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::deque<PositionState> states;
  std::vector<Move> line;
  const int plies = Evaluator::Capacity + 20;
  for (int ply = 0; ply < plies; ++ply) {
    const Move m = moveFromUci(pos, shuffle[ply % 4]);
    ev.push(pos, m);
    pos.doMove(m, states.emplace_back());
    line.push_back(m);
    if (ply % 3 != 0) {
      ASSERT_EQ(ev.evaluate(pos), referenceEvaluate(testNet(), pos)) << ply;
    }
  }
  EXPECT_EQ(ev.ply(), plies);
  for (int ply = plies - 1; ply >= 0; --ply) {
    pos.undoMove(line[ply]);
    ev.pop();
    ASSERT_EQ(ev.evaluate(pos), referenceEvaluate(testNet(), pos)) << ply;
  }
}

TEST_F(NnueEvaluator, ColourMirrorsEvaluateAlike) {
  Evaluator ev(testNet());
  for (const auto& [file, chess960] :
       {std::pair{"eval/symmetry.epd", false}, std::pair{"eval/symmetry960.epd", true}}) {
    const std::vector<std::string> fens = epdPositions(file);
    ASSERT_FALSE(fens.empty()) << file;
    for (const std::string& fen : fens) {
      Position pos, mirror;
      ASSERT_TRUE(pos.setFromFen(fen, chess960)) << fen;
      mirror.copyPosition(pos);
      mirror.flip();
      ev.reset(pos);
      const int value = ev.evaluate(pos);
      ev.reset(mirror);
      EXPECT_EQ(ev.evaluate(mirror), value) << fen;
    }
  }
}

// A new net, of another hidden size, takes effect at the next reset.
TEST_F(NnueEvaluator, TakesANewNetAtReset) {
  Position pos;
  pos.setFromFen(StandardStarts[2], false);
  Evaluator ev(testNet());
  for (int hidden : {256, 16, 400, 256}) {
    ev.setNetwork(testNet(hidden));
    ev.reset(pos);
    EXPECT_EQ(ev.evaluate(pos), referenceEvaluate(testNet(hidden), pos)) << hidden;
  }
}
