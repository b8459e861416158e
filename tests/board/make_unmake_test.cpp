// Making and unmaking moves keeps every incremental field equal to its
// from-scratch value and restores the position exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/check.h"
#include "board/piece_square.h"
#include "board/zobrist.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "test_tables.h"

namespace {

struct Snapshot {
  std::vector<int> board, lists, index;
  std::vector<Bitboard> bits;
  Color side;
  Key key, pawnKey, materialKey;
  Score psq;
  Value npm[2];
  CastlingRights castling;
  Square ep;
  int rule50;

  explicit Snapshot(const Position& pos)
      : side(pos.sideToMove()),
        key(pos.key()),
        pawnKey(pos.pawnKey()),
        materialKey(pos.materialKey()),
        psq(pos.psqScore()),
        npm{pos.nonPawnMaterial(White), pos.nonPawnMaterial(Black)},
        castling(pos.castling()),
        ep(pos.epSquare()),
        rule50(pos.rule50()) {
    for (Square s = 0; s < 64; ++s) {
      board.push_back(pos.pieceOn(s));
    }
    for (PieceType t = 0; t < 8; ++t) bits.push_back(pos.piecesOfType(t));
    bits.push_back(pos.pieces(White));
    bits.push_back(pos.pieces(Black));
    // Unmaking a capture appends the piece to its list again, so list order
    // may change; the set of squares in each list may not.
    for (Color c = White; c <= Black; ++c)
      for (PieceType t = Pawn; t <= King; ++t) {
        lists.push_back(pos.pieceCount(c, t));
        std::vector<int> squares(pos.pieceList(c, t), pos.pieceList(c, t) + 16);
        std::sort(squares.begin(), squares.end());
        lists.insert(lists.end(), squares.begin(), squares.end());
      }
  }
  bool operator==(const Snapshot&) const = default;
};

// Every redundant part of the position agrees with the others.
void expectConsistent(const Position& pos, const std::string& where) {
  EXPECT_TRUE(pos.isConsistent()) << where;
  EXPECT_EQ(pos.key(), pos.computeKey()) << where;
  EXPECT_EQ(pos.pawnKey(), pos.computePawnKey()) << where;
  EXPECT_EQ(pos.materialKey(), pos.computeMaterialKey()) << where;
  EXPECT_EQ(pos.psqScore(), pos.computePsqScore()) << where;
  EXPECT_EQ(pos.nonPawnMaterial(White), pos.computeNonPawnMaterial(White)) << where;
  EXPECT_EQ(pos.nonPawnMaterial(Black), pos.computeNonPawnMaterial(Black)) << where;
  Color us = pos.sideToMove();
  EXPECT_EQ(pos.checkers(), pos.attackersTo(pos.kingSquare(us)) & pos.pieces(us ^ 1)) << where;
  EXPECT_EQ(pos.pinned(), pos.pinnedPieces(us)) << where;
  EXPECT_EQ(pos.pieces(), pos.pieces(White) | pos.pieces(Black)) << where;
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t) {
      EXPECT_EQ(pos.pieceCount(c, t), popCount(pos.pieces(c, t))) << where;
      for (int i = 0; i < pos.pieceCount(c, t); ++i) {
        Square s = pos.pieceList(c, t)[i];
        EXPECT_EQ(pos.pieceOn(s), makePiece(c, t)) << where;
        EXPECT_EQ(pos.listIndex(s), i) << where;
      }
      for (int i = pos.pieceCount(c, t); i < 16; ++i)
        EXPECT_EQ(pos.pieceList(c, t)[i], NoSquare) << where;
    }
}

const char* WalkFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
};
const char* Walk960Fens[] = {
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
};

void randomWalks(const char* fen, bool chess960, unsigned seed) {
  std::mt19937 rng(seed);
  for (int walk = 0; walk < 40; ++walk) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(fen, chess960));
    Snapshot start(pos);
    PositionState states[80];
    Move moves[80];
    int n = 0;
    for (; n < 80; ++n) {
      LegalMoves legal(pos);
      if (legal.size() == 0) break;
      Move m = legal.moves[rng() % legal.size()].move;
      if (!pos.inCheck() && rng() % 10 == 0) {
        moves[n] = NullMove;
        pos.doNullMove(states[n]);
      } else {
        moves[n] = m;
        const Key predicted = pos.keyAfter(m);
        const CastlingRights rightsBefore = pos.castling();
        pos.doMove(m, states[n]);
        // The early key covers plain moves and captures that change neither
        // the castling rights nor the en-passant square.
        if (moveKind(m) == MoveNormal && pos.castling() == rightsBefore &&
            pos.epSquare() == NoSquare) {
          EXPECT_EQ(predicted, pos.key()) << fen << " move " << n + 1;
        }
      }
      expectConsistent(pos, std::string(fen) + " after " + std::to_string(n + 1));
      if (::testing::Test::HasFailure()) return;
    }
    while (n-- > 0) {
      if (moves[n] == NullMove)
        pos.undoNullMove();
      else
        pos.undoMove(moves[n]);
    }
    expectConsistent(pos, std::string(fen) + " restored");
    EXPECT_TRUE(Snapshot(pos) == start) << fen;
  }
}

}  // namespace

TEST(MakeUnmake, RandomWalksRestoreEverything) {
  initBoardTables();
  // Piece-square scores of its own, different for every piece and square:
  // the running sum must then follow every kind of move exactly.
  const std::vector<Score> saved(&PieceSquareScore[0][0], &PieceSquareScore[0][0] + 16 * 64);
  std::mt19937 values(99);
  for (auto& row : PieceSquareScore)
    for (Score& s : row) s = makeScore(int(values() % 2001) - 1000, int(values() % 2001) - 1000);
  unsigned seed = 1;
  for (const char* fen : WalkFens) randomWalks(fen, false, seed++);
  for (const char* fen : Walk960Fens) randomWalks(fen, true, seed++);
  std::copy(saved.begin(), saved.end(), &PieceSquareScore[0][0]);
}

// The debug builds' helper sees a stale incremental field, and their
// assertions stop a move of the wrong side and an undo of another move.
TEST(MakeUnmake, DebugChecksCatchMisuse) {
  initBoardTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  EXPECT_TRUE(pos.isConsistent());
  const Score saved = PieceSquareScore[WhitePawn][E2];
  PieceSquareScore[WhitePawn][E2] = scoreAdd(saved, makeScore(1, 1));
  EXPECT_FALSE(pos.isConsistent());  // the running piece-square score is now stale
  PieceSquareScore[WhitePawn][E2] = saved;
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  PositionState st;
  EXPECT_DEATH(pos.doMove(makeMove(E7, E5), st), "");
  EXPECT_DEATH(
      {
        pos.doMove(makeMove(E2, E4), st);
        pos.undoMove(makeMove(D2, D4));
      },
      "");
#endif
}

TEST(MakeUnmake, SpecialMoves) {
  initBoardTables();
  Position pos;
  // 1. e4 records no en-passant square, so the key equals the plain FEN's.
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  PositionState st[4];
  pos.doMove(makeMove(E2, E4), st[0]);
  Position plain;
  ASSERT_TRUE(plain.setFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false));
  EXPECT_EQ(pos.key(), plain.key());

  // En passant removes the pawn behind the destination and undo restores it.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false));
  Move ep = makeEnPassant(E5, D6);
  ASSERT_TRUE(isLegalMove(pos, ep));
  pos.doMove(ep, st[0]);
  EXPECT_TRUE(pos.isEmpty(D5));
  EXPECT_EQ(pos.pieceOn(D6), WhitePawn);
  pos.undoMove(ep);
  EXPECT_EQ(pos.pieceOn(D5), BlackPawn);
  EXPECT_EQ(pos.pieceOn(E5), WhitePawn);

  // A capturing promotion changes both sides' material.
  ASSERT_TRUE(pos.setFromFen("3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", false));
  Move promo = makePromotion(E7, D8, Queen);
  pos.doMove(promo, st[0]);
  EXPECT_EQ(pos.nonPawnMaterial(White), 2521);
  EXPECT_EQ(pos.nonPawnMaterial(Black), 0);
  EXPECT_EQ(pos.materialKey(), pos.computeMaterialKey());
  pos.undoMove(promo);

  // Chess960: king f1 and rook g1 swap places when castling short.
  ASSERT_TRUE(pos.setFromFen("5k1r/8/8/8/8/8/8/5KR1 w G - 0 1", true));
  Move castle = makeCastling(F1, G1);
  ASSERT_TRUE(isLegalMove(pos, castle));
  pos.doMove(castle, st[0]);
  EXPECT_EQ(pos.pieceOn(G1), WhiteKing);
  EXPECT_EQ(pos.pieceOn(F1), WhiteRook);
  EXPECT_EQ(pos.key(), pos.computeKey());
  pos.undoMove(castle);
  EXPECT_EQ(pos.pieceOn(F1), WhiteKing);
  EXPECT_EQ(pos.pieceOn(G1), WhiteRook);

  // Rook and king moves take away exactly the rights they should.
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false));
  Key k0 = pos.key();
  pos.doMove(makeMove(H1, H2), st[0]);
  EXPECT_EQ(pos.castling(), AllCastling & ~WhiteShort);
  EXPECT_EQ(pos.key() ^ k0, ZobSide ^ ZobPiece[White][Rook][H1] ^ ZobPiece[White][Rook][H2] ^
                                ZobCastling[AllCastling] ^ ZobCastling[AllCastling & ~WhiteShort]);
  pos.doMove(makeMove(A8, A1), st[1]);
  EXPECT_EQ(pos.castling(), BlackShort);
  pos.undoMove(makeMove(A8, A1));
  pos.undoMove(makeMove(H1, H2));
  pos.doMove(makeMove(E1, E2), st[0]);
  EXPECT_EQ(pos.castling(), BlackShort | BlackLong);

  // A null move changes the key by the side and the en-passant key only.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false));
  Key before = pos.key();
  pos.doNullMove(st[0]);
  EXPECT_EQ(pos.key(), before ^ ZobSide ^ ZobEnPassant[D6]);
  pos.undoNullMove();
  EXPECT_EQ(pos.key(), before);
}
