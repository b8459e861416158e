// The incremental evaluation against the portable one from scratch, along
// random walks that make and unmake every kind of move (king moves across
// king buckets and the mirror among them), and the colour mirror; for a
// version-1 net and for nets with king and output buckets.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "nnue/accumulator.h"
#include "nnue/evaluator.h"
#include "nnue/random_net.h"
#include "test_tables.h"

using namespace nnue;

namespace {

// 8 mirrored king buckets and 8 output buckets, the third generation's shape.
constexpr RandomNetShape Bucketed{256, 127, 2, 8, true, 8};

const Network& testNet(RandomNetShape shape = {256, 127}) {
  static std::deque<std::pair<RandomNetShape, Network>> nets;
  const auto same = [](const RandomNetShape& a, const RandomNetShape& b) {
    return a.hidden == b.hidden && a.outputRange == b.outputRange && a.version == b.version &&
           a.kingBuckets == b.kingBuckets && a.mirror == b.mirror &&
           a.outputBuckets == b.outputBuckets;
  };
  for (auto& [s, net] : nets)
    if (same(s, shape)) return net;
  const auto bytes = randomNetFile(11, shape);
  auto& [s, net] = nets.emplace_back(shape, Network{});
  std::string problem;
  EXPECT_TRUE(net.read(bytes.data(), bytes.size(), problem)) << problem;
  return net;
}

// A perspective's sums rebuilt from the board with the format's own input
// index: what every refresh and update must come to.
std::vector<int16_t> rebuiltSums(const Network& net, const Position& pos, Color p) {
  std::vector<const int16_t*> rows;
  for (Bitboard b = pos.pieces(); b; b &= b - 1) {
    const Square s = lsb(b);
    const Piece piece = pos.pieceOn(s);
    rows.push_back(net.featureWeights(format::featureIndex(
        net.shape(), p, pos.kingSquare(p), colorOf(piece), typeOf(piece) - Pawn, s)));
  }
  std::vector<int16_t> sums(net.hidden());
  portable::buildAccumulator(sums.data(), net.featureBias(), rows.data(), int(rows.size()),
                             net.hidden());
  return sums;
}

// The evaluator's value and both perspectives' sums against a rebuild.
void expectExact(Evaluator& ev, const Network& net, const Position& pos, const std::string& where) {
  EXPECT_EQ(ev.evaluate(pos), referenceEvaluate(net, pos)) << where;
  for (Color p : {White, Black}) {
    const std::vector<int16_t> sums(ev.accumulator(p), ev.accumulator(p) + net.hidden());
    EXPECT_EQ(sums, rebuiltSums(net, pos, p)) << (p == White ? "White's" : "Black's")
                                              << " sums: " << where;
  }
}

// The kinds of move a set of walks met, so that the test shows it met them.
struct Seen {
  int captures = 0, enPassant = 0, promotions = 0, underPromotions = 0, shortCastling = 0,
      longCastling = 0, kingStays = 0, kingOntoRook = 0, rookOntoKing = 0, nullMoves = 0,
      unmakes = 0, kingBucketChanges = 0, mirrorCrossings = 0;
};

// King moves are counted by the bucketed net's layout, whichever net walks.
void count(const format::Shape& shape, const Position& pos, Move m, Seen& seen) {
  const Square from = moveFrom(m), to = moveTo(m);
  if (typeOf(pos.pieceOn(from)) == King) {
    const Color us = pos.sideToMove();
    const Square kingTo =
        moveKind(m) == MoveCastling ? makeSquare(to > from ? FileG : FileC, rankOf(from)) : to;
    seen.kingBucketChanges +=
        format::kingBucket(shape, us, from) != format::kingBucket(shape, us, kingTo);
    seen.mirrorCrossings +=
        format::mirrored(shape, us, from) != format::mirrored(shape, us, kingTo);
  }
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
    expectExact(ev, net, pos, "after unmaking: " + where());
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
      count(testNet(Bucketed).shape(), pos, m, seen);
      ev.push(pos, m);
      pos.doMove(m, states.emplace_back());
      line.push_back(m);
    }
    if (random() % 4 != 0) expectExact(ev, net, pos, where());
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

// Kings with room to walk: across the king buckets and the mirror, the
// refresh cache's entries left and met again with other pieces around.
const char* const KingWalkStarts[] = {
    "4k3/2p5/8/3n4/4P3/2B5/5P2/4K3 w - - 0 1",
    "8/3k4/1p6/4r3/2Q5/6P1/3K4/8 b - - 0 1",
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

// The evaluator's inputs worked out once a king are the format's, for every
// king square, piece and square of shapes with and without the mirror.
TEST_F(NnueEvaluator, PerspectiveInputsAreTheFormats) {
  for (const RandomNetShape& shape :
       {RandomNetShape{16, 127}, Bucketed, RandomNetShape{16, 127, 2, 5, false, 1}}) {
    const format::Shape& s = testNet(shape).shape();
    for (Color p : {White, Black})
      for (Square king = 0; king < 64; ++king) {
        const PerspectiveInputs inputs(s, p, king);
        for (Color c : {White, Black})
          for (int type = 0; type < 6; ++type)
            for (Square square = 0; square < 64; ++square)
              ASSERT_EQ(inputs.index(makePiece(c, type + Pawn), square),
                        format::featureIndex(s, p, king, c, type, square))
                  << p << " " << king << " " << c << " " << type << " " << square;
      }
  }
}

TEST_F(NnueEvaluator, IncrementalEqualsFreshAlongRandomWalks) {
  for (const RandomNetShape& shape : {RandomNetShape{256, 127}, Bucketed}) {
    const Network& net = testNet(shape);
    Seen seen;
    unsigned seed = 1;
    for (const char* fen : StandardStarts)
      for (int i = 0; i < 3; ++i) walk(net, fen, false, seed++, 300, seen);
    for (const char* fen : Chess960Starts)
      for (int i = 0; i < 3; ++i) walk(net, fen, true, seed++, 300, seen);
    for (const char* fen : KingWalkStarts)
      for (int i = 0; i < 3; ++i) walk(net, fen, false, seed++, 300, seen);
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
                 {"unmakes", seen.unmakes},
                 {"king moves to another bucket", seen.kingBucketChanges},
                 {"king moves across the mirror", seen.mirrorCrossings}};
    for (const auto& k : kinds) {
      EXPECT_GT(k.count, 0) << k.kind << ", " << shape.kingBuckets << " king buckets";
    }
  }
}

// Other hidden sizes take the kernels' smaller tiles and the widest
// vectors' tail; output weights beyond 127 take the split output path, and
// beyond 16319 the portable one;
// every king bucket count from one to the most.
TEST_F(NnueEvaluator, IncrementalEqualsFreshForOtherShapes) {
  const RandomNetShape shapes[] = {{16, 127},
                                   {48, 127},
                                   {400, 127},
                                   {256, 2000},
                                   {272, 127, 2, 8, true, 8},
                                   {32, 2000, 2, 1, true, 1},
                                   {48, 20000},
                                   {64, 127, 2, 32, false, 5},
                                   {48, 127, 2, 3, true, 2}};
  for (const auto& shape : shapes) {
    Seen seen;
    walk(testNet(shape), StandardStarts[1], false, 5, 200, seen);
    walk(testNet(shape), Chess960Starts[1], true, 6, 200, seen);
    walk(testNet(shape), KingWalkStarts[0], false, 7, 200, seen);
  }
}

// Deeper than the stack: the evaluator refreshes from the board there, and
// is right again on the way back. The kings' steps cross the mirror both
// ways.
TEST_F(NnueEvaluator, PushesPastTheStackStayExact) {
  const struct {
    const char* fen;
    const char* shuffle[4];
  } lines[] = {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                {"g1f3", "g8f6", "f3g1", "f6g8"}},
               {"r3k2r/pppq1ppp/2n1bn2/8/8/2N1BN2/PPPQ1PPP/R3K2R w - - 0 1",
                {"e1d1", "e8d8", "d1e1", "d8e8"}}};
  for (const RandomNetShape& shape : {RandomNetShape{256, 127}, Bucketed})
    for (const auto& line : lines) {
      const Network& net = testNet(shape);
      Position pos;
      pos.setFromFen(line.fen, false);
      Evaluator ev(net);
      ev.reset(pos);
      std::deque<PositionState> states;
      std::vector<Move> moves;
      const int plies = Evaluator::Capacity + 20;
      for (int ply = 0; ply < plies; ++ply) {
        const Move m = moveFromUci(pos, line.shuffle[ply % 4]);
        ev.push(pos, m);
        pos.doMove(m, states.emplace_back());
        moves.push_back(m);
        if (ply % 3 != 0) {
          ASSERT_EQ(ev.evaluate(pos), referenceEvaluate(net, pos)) << ply;
        }
      }
      EXPECT_EQ(ev.ply(), plies);
      for (int ply = plies - 1; ply >= 0; --ply) {
        pos.undoMove(moves[ply]);
        ev.pop();
        ASSERT_EQ(ev.evaluate(pos), referenceEvaluate(net, pos)) << ply;
      }
    }
}

TEST_F(NnueEvaluator, ColourMirrorsEvaluateAlike) {
  for (const RandomNetShape& shape : {RandomNetShape{256, 127}, Bucketed}) {
    Evaluator ev(testNet(shape));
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
}

// A king's move to another bucket refreshes its perspective from the cache
// at that move's frame, from which the frames above start. Here White's
// king crosses the mirror just before a null move while Black's chain of
// updates is longer than a refresh: White's sums are then the king move's
// frame's, Black's are refreshed in the null move's own, and both must be
// the board's.
TEST_F(NnueEvaluator, RefreshesBelowTheTopAndAtANullMove) {
  const Network& net = testNet(Bucketed);
  Position pos;
  pos.setFromFen("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", false);
  Evaluator ev(net);
  ev.reset(pos);
  std::deque<PositionState> states;
  for (const char* text : {"a1a3", "a8a6", "e1d1"}) {
    const Move m = moveFromUci(pos, text);
    ev.push(pos, m);
    pos.doMove(m, states.emplace_back());
  }
  ev.pushNull();
  pos.doNullMove(states.emplace_back());
  expectExact(ev, net, pos, "after a null move");
  for (Color c : {White, Black}) {
    const int16_t* sums = ev.accumulator(c);
    EXPECT_EQ(std::vector<int16_t>(sums, sums + net.hidden()), rebuiltSums(net, pos, c));
  }
}

// A new net, of another shape, takes effect at the next reset, and nothing
// of the last net's refresh cache stays.
TEST_F(NnueEvaluator, TakesANewNetAtReset) {
  Position pos;
  pos.setFromFen(StandardStarts[2], false);
  Evaluator ev(testNet());
  const RandomNetShape shapes[] = {
      {256, 127}, {16, 127}, Bucketed, {256, 127, 2, 8, false, 8}, {400, 127}, {256, 127}};
  for (const RandomNetShape& shape : shapes) {
    ev.setNetwork(testNet(shape));
    ev.reset(pos);
    EXPECT_EQ(ev.evaluate(pos), referenceEvaluate(testNet(shape), pos)) << shape.hidden;
  }
}
