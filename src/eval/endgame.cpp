/*
 * Scores endings recognised by their material with fixed rules. The EndgameRegistry constructor
 * files two objects per exact material code, one for each stronger side, under keys made by
 * codeToKey; endings described more loosely use the global objects defined first. Value kinds
 * return a score for the side to move that stands in for the usual evaluation, while scaling kinds
 * return a factor for its endgame half, where 64 changes nothing. ValueNone and ScaleNone mean
 * that the rule does not decide. The rate functions keep no state and read piece lists without
 * checking counts, so the material must already match the kind.
 */
#include "eval/endgame.h"

#include <algorithm>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/kpk.h"

// Indexed by the stronger side, like the other pairs below: entry White treats White as strongSide
// and Black as weakSide.
const Endgame<Value, MateLoneKing> MateLoneKingFns[2] = {Endgame<Value, MateLoneKing>(White),
                                                         Endgame<Value, MateLoneKing>(Black)};
// One object serves both colours, because this rate returns a draw without reading the position or
// its strongSide.
const Endgame<Value, MinorsOnly> MinorsOnlyFn(White);
const Endgame<ScaleFactor, BishopAndPawns> BishopAndPawnsFns[2] = {
    Endgame<ScaleFactor, BishopAndPawns>(White), Endgame<ScaleFactor, BishopAndPawns>(Black)};
const Endgame<ScaleFactor, QueenVsRookPawns> QueenVsRookPawnsFns[2] = {
    Endgame<ScaleFactor, QueenVsRookPawns>(White), Endgame<ScaleFactor, QueenVsRookPawns>(Black)};
const Endgame<ScaleFactor, PawnsOnly> PawnsOnlyFns[2] = {Endgame<ScaleFactor, PawnsOnly>(White),
                                                         Endgame<ScaleFactor, PawnsOnly>(Black)};
const Endgame<ScaleFactor, PawnVsPawn> PawnVsPawnFns[2] = {Endgame<ScaleFactor, PawnVsPawn>(White),
                                                           Endgame<ScaleFactor, PawnVsPawn>(Black)};

namespace {

// Drives a bare king towards the edge.
// clang-format off
constexpr int EdgePush[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,
     90, 70, 60, 50, 50, 60, 70,  90,
     80, 60, 40, 30, 30, 40, 60,  80,
     70, 50, 30, 20, 20, 30, 50,  70,
     70, 50, 30, 20, 20, 30, 50,  70,
     80, 60, 40, 30, 30, 40, 60,  80,
     90, 70, 60, 50, 50, 60, 70,  90,
    100, 90, 80, 70, 70, 80, 90, 100};
// clang-format on

// Drives the king towards a1 or h8, the corners a dark-squared bishop covers.
// clang-format off
constexpr int CornerPush[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200};
// clang-format on

constexpr int ClosenessBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};
// Indexed by the distance between the weaker king and its knight. A knight next to its king adds
// nothing, one four squares away adds 20, since a lone knight far from its king is easier to win.
constexpr int KnightDistanceBonus[8] = {0, 0, 4, 10, 20, 32, 48, 70};

constexpr Bitboard CornerSquares = (1ULL << A1) | (1ULL << H1) | (1ULL << A8) | (1ULL << H8);

// Takes entry 0 without looking at the count, so the colour must own at least one piece of the
// type. MateLoneKing therefore tests hasQueen before asking for the queen.
Square firstOf(const Position& pos, Color c, PieceType pt) { return pos.pieceList(c, pt)[0]; }

// A result computed for the strong side, seen from the side to move.
Value forSideToMove(const Position& pos, Color strong, Value v) {
  return pos.sideToMove() == strong ? v : -v;
}

// 1-based rank of s seen from colour c.
int rankFrom(Color c, Square s) { return relativeRankOf(c, s) + 1; }

int fileDistance(Square a, Square b) {
  int d = fileOf(a) - fileOf(b);
  return d < 0 ? -d : d;
}

bool sameColor(Square a, Square b) { return squareColor(a) == squareColor(b); }

}  // namespace

// Kings add nothing to the key. In "KRPKR" the second K is at index 3, so the rook and pawn before
// it count for White and the last rook for Black.
Key codeToKey(const std::string& code) {
  // Counted directly: the text need not be a playable position.
  int count[2][8] = {};
  // The search starts at 1 to step over White's king. Without a second K the result is npos, and
  // every piece counts for White.
  size_t second = code.find('K', 1);
  for (size_t i = 1; i < code.size(); ++i) {
    if (i == second) continue;
    Color c = i < second ? White : Black;
    switch (code[i]) {
      case 'P':
        ++count[c][Pawn];
        break;
      case 'N':
        ++count[c][Knight];
        break;
      case 'B':
        ++count[c][Bishop];
        break;
      case 'R':
        ++count[c][Rook];
        break;
      case 'Q':
        ++count[c][Queen];
        break;
      default:
        break;
    }
  }
  Key key = 0;
  // The last index is the ordinal of the piece among its kind, not a square. Two knights thus mix
  // in entries 0 and 1; using one entry twice would cancel under xor and make KNNK look like a
  // bare king.
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= Queen; ++t)
      for (int k = 0; k < count[c][t]; ++k) key ^= ZobPiece[c][t][k];
  return key;
}

// Swaps the halves at the second K, which must exist: with npos, substr throws std::out_of_range.
std::string mirrorCode(const std::string& code) {
  size_t i = code.find('K', 1);
  return code.substr(i) + code.substr(0, i);
}

// Registers one kind for both colours. The code names the stronger side first, so the plain key
// gets the object with White stronger and the mirrored key the one with Black stronger.
template <EndgameKind K>
void EndgameRegistry::add(const std::string& code) {
  // The branch must be chosen at compile time: each kind has a rate for only one of the two result
  // types, and instantiating the other would require a definition that does not exist.
  if constexpr (isScalingKind(K)) {
    // emplace keeps an existing entry, so if two codes gave the same key, the first one registered
    // would stay.
    scaleFns.emplace(codeToKey(code), std::make_unique<Endgame<ScaleFactor, K>>(White));
    scaleFns.emplace(codeToKey(mirrorCode(code)), std::make_unique<Endgame<ScaleFactor, K>>(Black));
  } else {
    valueFns.emplace(codeToKey(code), std::make_unique<Endgame<Value, K>>(White));
    valueFns.emplace(codeToKey(mirrorCode(code)), std::make_unique<Endgame<Value, K>>(Black));
  }
}

// Lists only the kinds tied to one exact material balance. A new one needs its enum value on the
// correct side of BishopAndPawns, a rate specialisation and a line here.
EndgameRegistry::EndgameRegistry() {
  add<KNNK>("KNNK");
  add<KPK>("KPK");
  add<KBNK>("KBNK");
  add<KRKP>("KRKP");
  add<KRKB>("KRKB");
  add<KRKN>("KRKN");
  add<KQKR>("KQKR");
  add<KQKP>("KQKP");
  add<KBBKN>("KBBKN");
  add<KNPK>("KNPK");
  add<KRPKR>("KRPKR");
  add<KBPKB>("KBPKB");
  add<KBPPKB>("KBPPKB");
  add<KBPKN>("KBPKN");
  add<KRPPKRP>("KRPPKRP");
}

// ---------------------------------------------------------------------------
// Evaluation functions

template <>
Value Endgame<Value, MateLoneKing>::rate(const Position& pos) const {
  Square weakKing = pos.kingSquare(weakSide);
  Square strongKing = pos.kingSquare(strongSide);
  bool hasQueen = pos.pieceCount(strongSide, Queen) > 0;
  // With the queen a knight's jump from the cornered king, a careless move
  // stalemates.
  if ((CornerSquares & SquareMask[weakKing]) && hasQueen &&
      distance(weakKing, firstOf(pos, strongSide, Queen)) == 2 && pos.sideToMove() == weakSide)
    return ValueDraw;
  // Material keeps the winning side from giving pieces away, while the two king terms give the
  // search a gradient: weaker king to the edge, stronger king close to it.
  Value v = pos.nonPawnMaterial(strongSide) + 258 * pos.pieceCount(strongSide, Pawn) +
            EdgePush[weakKing] + ClosenessBonus[distance(strongKing, weakKing)];
  // Only force that mates by itself earns the known-win bonus: a queen, a rook or at least two
  // bishops. Otherwise the score stays at material plus king placement.
  if (hasQueen || pos.pieceCount(strongSide, Rook) > 0 || pos.pieceCount(strongSide, Bishop) > 1)
    v += ValueKnownWin;
  return forSideToMove(pos, strongSide, v);
}

template <>
Value Endgame<Value, KBNK>::rate(const Position& pos) const {
  Square strongKing = pos.kingSquare(strongSide);
  Square weakKing = pos.kingSquare(weakSide);
  // CornerPush aims at the dark corners; a light bishop mates on the others.
  if (squareColor(firstOf(pos, strongSide, Bishop)) == 1) {
    // Flipping the files turns a light corner into a dark one, for example a8 (56) into h8 (63),
    // where CornerPush is 200. Both kings must be flipped, or the distance between them would
    // change.
    strongKing ^= 7;
    weakKing ^= 7;
  }
  Value v = ValueKnownWin + ClosenessBonus[distance(strongKing, weakKing)] + CornerPush[weakKing];
  return forSideToMove(pos, strongSide, v);
}

// Turns the board so that the stronger side is White with its pawn on files a to d, then asks the
// bitbase. A black pawn on g3 (22) becomes g6 (46) by ^56 and b6 (41) by ^7.
template <>
Value Endgame<Value, KPK>::rate(const Position& pos) const {
  Square wk = pos.kingSquare(strongSide);
  Square bk = pos.kingSquare(weakSide);
  Square p = firstOf(pos, strongSide, Pawn);
  // The side to move is translated along with the squares: White here means the stronger side,
  // whatever its real colour.
  Color stm = pos.sideToMove() == strongSide ? White : Black;
  if (strongSide == Black) {
    wk ^= 56;
    bk ^= 56;
    p ^= 56;
  }
  if (fileOf(p) >= FileE) {
    wk ^= 7;
    bk ^= 7;
    p ^= 7;
  }
  // The rank test comes first so that the bitbase is probed only with a pawn on ranks 2 to 7. In a
  // won position the pawn's rank is added to the score, which rewards pushing it.
  if (rankOf(p) < Rank2 || rankOf(p) > Rank7 || !probeKpk(wk, p, bk, stm)) return ValueDraw;
  return forSideToMove(pos, strongSide, ValueKnownWin + PieceValueEg[Pawn] + rankOf(p));
}

template <>
Value Endgame<Value, KRKP>::rate(const Position& pos) const {
  // After the flip the rook's side plays up the board and the enemy pawn runs down towards rank 1.
  int flip = strongSide == White ? 0 : 56;
  Square wk = pos.kingSquare(strongSide) ^ flip;
  Square wr = firstOf(pos, strongSide, Rook) ^ flip;
  Square bk = pos.kingSquare(weakSide) ^ flip;
  Square bp = firstOf(pos, weakSide, Pawn) ^ flip;
  int tempo = pos.sideToMove() == strongSide ? 1 : 0;
  // A file number is also the index of that file's square on rank 1, so a pawn on e4 gives e1, its
  // promotion square.
  Square q = fileOf(bp);
  // The pawn never stands on rank 1 here, so the square in front exists.
  Square front = bp >= 8 ? bp - 8 : bp;

  // The tests run from clear wins to unclear races. The first two give almost a full rook; the
  // third, a far advanced pawn guarded by its king, is drawish. With kings on h6 and d4 and the
  // pawn on e4, the last formula gives 200 - 24 + 8 + 24 = 208.
  Value v;
  if (wk < bp && fileOf(wk) == fileOf(bp))
    v = PieceValueEg[Rook] - distance(wk, bp);
  else if (distance(bk, bp) - (1 - tempo) >= 3 && distance(bk, wr) >= 3)
    v = PieceValueEg[Rook] - distance(wk, bp);
  else if (rankOf(bk) <= Rank3 && distance(bk, bp) == 1 && rankOf(wk) >= Rank4 &&
           distance(wk, bp) - tempo > 2)
    v = 80 - 8 * distance(wk, bp);
  else
    v = 200 - 8 * distance(wk, front) + 8 * distance(bk, front) + 8 * distance(bp, q);
  return forSideToMove(pos, strongSide, v);
}

// No material is added, so the score stays between 20 and 100: nearly a draw, but still urging the
// bare side's king to the edge.
template <>
Value Endgame<Value, KRKB>::rate(const Position& pos) const {
  return forSideToMove(pos, strongSide, EdgePush[pos.kingSquare(weakSide)]);
}

template <>
Value Endgame<Value, KRKN>::rate(const Position& pos) const {
  Square weakKing = pos.kingSquare(weakSide);
  Square knight = firstOf(pos, weakSide, Knight);
  Value v = EdgePush[weakKing] + KnightDistanceBonus[distance(weakKing, knight)] + 10;
  return forSideToMove(pos, strongSide, v);
}

// With the weaker king on e8 and the stronger on e6 this gives 1280 + 70 + 100 = 1450.
template <>
Value Endgame<Value, KQKR>::rate(const Position& pos) const {
  Square weakKing = pos.kingSquare(weakSide);
  Value v =
      1280 + EdgePush[weakKing] + ClosenessBonus[distance(pos.kingSquare(strongSide), weakKing)];
  return forSideToMove(pos, strongSide, v);
}

// ValueNone is returned as it is, not through forSideToMove, because doEvaluate compares against
// that exact value before going on with its normal terms.
template <>
Value Endgame<Value, KQKP>::rate(const Position& pos) const {
  Square p = firstOf(pos, weakSide, Pawn);
  // Only a rook or bishop pawn on the seventh, with the queen not yet on its
  // promotion square, holds the draw; everything else is left to the
  // normal evaluation.
  if (relativeRankOf(weakSide, p) != Rank7 || !(SquareMask[p] & 0xA5A5A5A5A5A5A5A5ULL))
    return ValueNone;
  // This square is on the board because the pawn was just found to stand on its seventh rank.
  Square promotion = p + pawnPush(weakSide);
  if (firstOf(pos, strongSide, Queen) == promotion) return ValueNone;
  return forSideToMove(pos, strongSide, 452 - 8 * distance(pos.kingSquare(strongSide), p));
}

// Rewards separating the knight from its king, 32 per step, and restricting it: a corner knight
// with two moves adds 8 * (8 - 2) = 48, a central one with eight adds nothing.
template <>
Value Endgame<Value, KBBKN>::rate(const Position& pos) const {
  Square weakKing = pos.kingSquare(weakSide);
  Square knight = firstOf(pos, weakSide, Knight);
  Value v = 857 + ClosenessBonus[distance(pos.kingSquare(strongSide), weakKing)] +
            32 * distance(weakKing, knight) +
            8 * (8 - popCount(StepAttacks[WhiteKnight][knight]));
  return forSideToMove(pos, strongSide, v);
}

template <>
Value Endgame<Value, KNNK>::rate(const Position&) const {
  return ValueDraw;
}

template <>
Value Endgame<Value, MinorsOnly>::rate(const Position&) const {
  return ValueDraw;
}

// ---------------------------------------------------------------------------
// Scaling functions

template <>
ScaleFactor Endgame<ScaleFactor, BishopAndPawns>::rate(const Position& pos) const {
  // Applies when all pawns share one rook file and the bishop does not cover the promotion corner,
  // since a king holding that corner cannot be driven out.
  Bitboard pawns = pos.pieces(strongSide, Pawn);
  Square p = firstOf(pos, strongSide, Pawn);
  File f = fileOf(p);
  if ((f != FileA && f != FileH) || (pawns & ~FileMask[f])) return ScaleNone;
  Square q = relativeSquare(strongSide, makeSquare(f, Rank8));
  if (sameColor(firstOf(pos, strongSide, Bishop), q)) return ScaleNone;
  int kingDistance = distance(pos.kingSquare(weakSide), q);
  // The king must be no farther from the corner than the pawn is from promoting. With the pawn on
  // a5 that is three steps: distance 0 or 1 is a draw, 2 or 3 keeps a quarter of the endgame score
  // (16 of 64).
  if (kingDistance > Rank8 - relativeRankOf(strongSide, p)) return ScaleNone;
  return kingDistance <= 1 ? ScaleDraw : 16;
}

// Ranks are counted from the weaker side. Black with king g8, pawn g7 and rook f6 meets the
// pattern while White's king is on ranks 1 to 5.
template <>
ScaleFactor Endgame<ScaleFactor, QueenVsRookPawns>::rate(const Position& pos) const {
  Square weakKing = pos.kingSquare(weakSide);
  Bitboard rooks = pos.pieces(weakSide, Rook);
  Bitboard pawns = pos.pieces(weakSide, Pawn);
  // A rook on its third rank defended by a pawn, with the king behind, is a
  // fortress the queen cannot break.
  if (relativeRankOf(weakSide, weakKing) <= Rank2 &&
      relativeRankOf(weakSide, pos.kingSquare(strongSide)) >= Rank4 &&
      (rooks & RankMask[relativeRank(weakSide, Rank3)]) &&
      (pawns & RankMask[relativeRank(weakSide, Rank2)]) &&
      (pawns & StepAttacks[WhiteKing][weakKing]) &&
      (pawnAttacksOf(weakSide, pawns) & SquareMask[firstOf(pos, weakSide, Rook)]))
    return ScaleDraw;
  return ScaleNone;
}

// The tests depend on their order: known draws come first, then wins that raise the factor above
// 64, then guesses for a pawn that is still far back. All squares are first turned so that the
// stronger side is White with its pawn on files a to d.
template <>
ScaleFactor Endgame<ScaleFactor, KRPKR>::rate(const Position& pos) const {
  Square wk = pos.kingSquare(strongSide), bk = pos.kingSquare(weakSide);
  Square wr = firstOf(pos, strongSide, Rook), wp = firstOf(pos, strongSide, Pawn);
  Square br = firstOf(pos, weakSide, Rook);
  if (strongSide == Black) {
    wk ^= 56, bk ^= 56, wr ^= 56, wp ^= 56, br ^= 56;
  }
  if (fileOf(wp) > FileD) {
    wk ^= 7, bk ^= 7, wr ^= 7, wp ^= 7, br ^= 7;
  }
  File f = fileOf(wp);
  // r and rank1 count ranks from one, while the Rank constants count from zero, so r == 7 is a
  // pawn one step from promotion.
  int r = rankOf(wp) + 1;
  Square q = makeSquare(f, Rank8);
  // The side to move is one king step ahead, so tempo corrects the distance comparisons below.
  int tempo = pos.sideToMove() == strongSide ? 1 : 0;
  auto rank1 = [](Square s) { return rankOf(s) + 1; };
  int fileGap = fileOf(br) - f < 0 ? f - fileOf(br) : fileOf(br) - f;

  // Philidor's defence: king in front, rook cutting off the stronger king.
  if (r <= 5 && distance(bk, q) <= 1 && wk <= H5 && (rank1(br) == 6 || (r <= 3 && rank1(wr) != 6)))
    return ScaleDraw;
  // The pawn is on the sixth and the stronger king, counting its move, is not past that rank. The
  // defending rook can then check from the first rank, or from the side when it is to move and at
  // least three files away.
  if (r == 6 && distance(bk, q) <= 1 && rank1(wk) + tempo <= 6 &&
      (rank1(br) == 1 || (!tempo && fileGap >= 3)))
    return ScaleDraw;
  if (r >= 6 && bk == q && rank1(br) == 1 && (!tempo || distance(wk, wp) >= 2)) return ScaleDraw;
  // Rook in front of its a7 pawn, defending king on g7 or h7.
  if (wp == A7 && wr == A8 && (bk == G7 || bk == H7) && fileOf(br) == FileA &&
      (rank1(br) <= 3 || fileOf(wk) >= FileD || rank1(wk) <= 5))
    return ScaleDraw;
  // Defending king blockades, the stronger king is far away.
  if (r <= 5 && bk == wp + 8 && distance(wk, wp) - tempo >= 2 && distance(wk, br) - tempo >= 2)
    return ScaleDraw;
  // A rook pawn leaves its king little shelter from checks, so no win is claimed for it. Otherwise
  // a rook behind the pawn and a king clearly nearer the promotion square give, at distance 1, a
  // factor of 126, almost doubling the endgame score.
  if (r == 7) {
    if (f == FileA) return ScaleNone;
    if (fileOf(wr) == f && wr != q && distance(wk, q) < distance(bk, q) - 2 + tempo &&
        distance(wk, q) < distance(bk, wr) + tempo)
      return 128 - 2 * distance(wk, q);
  }
  // The same idea with the pawn further back, now also requiring the stronger king to win the race
  // to the square in front of it. A pawn on d5 with its king three steps from d8 gives 128 - 24 -
  // 6 = 98.
  if (f != FileA && fileOf(wr) == f && wr < wp && distance(wk, q) < distance(bk, q) - 2 + tempo &&
      distance(wk, wp + 8) < distance(bk, wp + 8) - 2 + tempo &&
      (distance(bk, wr) + tempo >= 3 || (distance(wk, q) < distance(bk, wr) + tempo &&
                                         distance(wk, wp + 8) < distance(bk, wr) + tempo)))
    return 128 - 8 * distance(wp, q) - 2 * distance(wk, q);
  // bk < wp compares square indices, not ranks: with the pawn on c4, a king on d4 passes this test
  // and one on b4 does not.
  if (r >= 5 || bk < wp) return ScaleNone;
  if (fileOf(bk) == f) return 10;
  // The farther apart the kings, the more drawish: distance 3 gives 18, distance 7 gives 10.
  if (fileDistance(bk, wp) == 1 && distance(wk, bk) > 2) return 24 - 2 * distance(wk, bk);
  return ScaleNone;
}

// Applies only if neither pawn is passed and the defending king is ahead of both, within one file
// of each. The factor grows with the more advanced pawn, from 10 on the second or third rank to 40
// on the sixth.
template <>
ScaleFactor Endgame<ScaleFactor, KRPPKRP>::rate(const Position& pos) const {
  Square p1 = pos.pieceList(strongSide, Pawn)[0];
  Square p2 = pos.pieceList(strongSide, Pawn)[1];
  Square k = pos.kingSquare(weakSide);
  if (pos.pawnIsPassed(strongSide, p1) || pos.pawnIsPassed(strongSide, p2)) return ScaleNone;
  if (fileDistance(k, p1) > 1 || fileDistance(k, p2) > 1) return ScaleNone;
  int r = std::max(rankFrom(strongSide, p1), rankFrom(strongSide, p2));
  if (rankFrom(strongSide, k) <= r) return ScaleNone;
  switch (r) {
    case 2:
    case 3:
      return 10;
    case 4:
      return 15;
    case 5:
      return 20;
    case 6:
      return 40;
    default:
      return ScaleNone;
  }
}

// When all pawns are on one rook file, a king that reaches the corner or stands on the file with
// no pawn beyond it cannot be forced away.
template <>
ScaleFactor Endgame<ScaleFactor, PawnsOnly>::rate(const Position& pos) const {
  Bitboard pawns = pos.pieces(strongSide, Pawn);
  Square k = pos.kingSquare(weakSide);
  File f;
  if (!(pawns & ~FileABits))
    f = FileA;
  else if (!(pawns & ~FileHBits))
    f = FileH;
  else
    return ScaleNone;
  Square q = relativeSquare(strongSide, makeSquare(f, Rank8));
  if (distance(k, q) <= 1 || (fileOf(k) == f && !(pawns & AheadRanksMask[strongSide][rankOf(k)])))
    return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<ScaleFactor, KBPKB>::rate(const Position& pos) const {
  Square p = firstOf(pos, strongSide, Pawn);
  Square strongBishop = firstOf(pos, strongSide, Bishop);
  Square weakBishop = firstOf(pos, weakSide, Bishop);
  Square k = pos.kingSquare(weakSide);
  Bitboard ahead = AheadSameFileMask[strongSide][p];
  // The defending king blocks the pawn on a square the bishop cannot reach.
  if ((ahead & SquareMask[k]) && (!sameColor(k, strongBishop) || rankFrom(strongSide, k) <= 6))
    return ScaleDraw;
  // The blockade above holds whatever the bishops' colours; the remaining draws need opposite
  // colours, where the stronger bishop cannot challenge the squares the defender controls.
  if (sameColor(strongBishop, weakBishop)) return ScaleNone;
  if (rankFrom(strongSide, p) <= 5) return ScaleDraw;
  if (ahead & SquareMask[k]) return ScaleDraw;
  // The defending bishop guards a square on the pawn's path. It must be at least three squares
  // from the pawn, so that the stronger king cannot easily both escort the pawn and harass it.
  if ((bishopAttacks(weakBishop, pos.pieces()) & ahead) && distance(weakBishop, p) >= 3)
    return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<ScaleFactor, KBPPKB>::rate(const Position& pos) const {
  Square wb = firstOf(pos, strongSide, Bishop);
  Square bb = firstOf(pos, weakSide, Bishop);
  if (sameColor(wb, bb)) return ScaleNone;
  Square k = pos.kingSquare(weakSide);
  Square a = pos.pieceList(strongSide, Pawn)[0];
  Square b = pos.pieceList(strongSide, Pawn)[1];
  // p1 is the more advanced pawn, or b if they are level. With White pawns on e5 and d4, b1 is e6,
  // in front of the leader, and b2 is d5, beside it on the other pawn's file.
  Square p1 = relativeRankOf(strongSide, a) > relativeRankOf(strongSide, b) ? a : b;
  Square p2 = p1 == a ? b : a;
  Square b1 = p1 + pawnPush(strongSide);
  Square b2 = makeSquare(fileOf(p2), rankOf(p1));
  // A blockading king holds only on the colour that the stronger bishop cannot attack.
  bool holds = !sameColor(k, wb);
  Bitboard weakBishopAttacks = bishopAttacks(bb, pos.pieces());

  switch (fileDistance(p1, p2)) {
    case 0:
      return fileOf(k) == fileOf(b1) &&
                     relativeRankOf(strongSide, k) >= relativeRankOf(strongSide, b1) && holds
                 ? ScaleDraw
                 : ScaleNone;
    case 1: {
      int rankGap = rankOf(p1) - rankOf(p2) < 0 ? rankOf(p2) - rankOf(p1) : rankOf(p1) - rankOf(p2);
      // King and bishop must control both blocking squares between them. If the second pawn is two
      // or more ranks behind, the king in front of the leader is enough.
      if (k == b1 && holds && (bb == b2 || (weakBishopAttacks & SquareMask[b2]) || rankGap >= 2))
        return ScaleDraw;
      if (k == b2 && holds && (bb == b1 || (weakBishopAttacks & SquareMask[b1]))) return ScaleDraw;
      return ScaleNone;
    }
    default:
      return ScaleNone;
  }
}

// The same blockade test as in KBPKB; the defender's knight plays no part in it.
template <>
ScaleFactor Endgame<ScaleFactor, KBPKN>::rate(const Position& pos) const {
  Square p = firstOf(pos, strongSide, Pawn);
  Square k = pos.kingSquare(weakSide);
  if ((AheadSameFileMask[strongSide][p] & SquareMask[k]) &&
      (!sameColor(k, firstOf(pos, strongSide, Bishop)) || rankFrom(strongSide, k) <= 6))
    return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<ScaleFactor, KNPK>::rate(const Position& pos) const {
  Square p = firstOf(pos, strongSide, Pawn);
  Square k = pos.kingSquare(weakSide);
  // A rook pawn on the seventh with the king in the corner: the knight can
  // never drive it out without stalemate.
  if ((p == relativeSquare(strongSide, A7) && distance(k, relativeSquare(strongSide, A8)) <= 1) ||
      (p == relativeSquare(strongSide, H7) && distance(k, relativeSquare(strongSide, H8)) <= 1))
    return ScaleDraw;
  return ScaleNone;
}

// Removes the weaker side's pawn in thought and probes the KPK bitbase. If the stronger side
// cannot win even then, the position is scaled to a draw; a win there proves nothing, because the
// ignored pawn may still matter.
template <>
ScaleFactor Endgame<ScaleFactor, PawnVsPawn>::rate(const Position& pos) const {
  Square wk = pos.kingSquare(strongSide);
  Square bk = pos.kingSquare(weakSide);
  Square p = firstOf(pos, strongSide, Pawn);
  Color stm = pos.sideToMove() == strongSide ? White : Black;
  if (strongSide == Black) {
    wk ^= 56, bk ^= 56, p ^= 56;
  }
  if (fileOf(p) >= FileE) {
    wk ^= 7, bk ^= 7, p ^= 7;
  }
  // An advanced pawn may promote with check or win the race in ways the
  // bitbase (which ignores the other pawn) does not see.
  if (rankOf(p) >= Rank5 && fileOf(p) != FileA) return ScaleNone;
  if (rankOf(p) < Rank2) return ScaleNone;
  return probeKpk(wk, p, bk, stm) ? ScaleNone : ScaleDraw;
}
