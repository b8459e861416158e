/*
 * Judges the pawn structure of both colours and stores the result in a cache entry. A fill first
 * resets the entry, then evaluatePawns walks one colour's pawns at a time, returning that colour's
 * score and marking passed pawns and files in the entry as it goes. The difference, seen from
 * White, is weighted and kept. King shelter is worked out later, on request, and relies on the
 * passed pawns the fill recorded.
 */
#include "eval/pawns.h"

#include "eval/weights.h"

namespace {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// [opposed][file]
constexpr Score IsolatedPenalty[2][8] = {
    {S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45)},
    {S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30)}};
constexpr Score DoubledPenalty[2][8] = {
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)},
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)}};
constexpr Score BackwardPenalty[2][8] = {
    {S(30, 42), S(43, 46), S(49, 46), S(49, 46), S(49, 46), S(49, 46), S(43, 46), S(30, 42)},
    {S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28)}};
constexpr Score ChainMemberBonus[8] = {S(11, -1), S(13, -1), S(13, -1), S(14, -1),
                                       S(14, -1), S(13, -1), S(13, -1), S(11, -1)};
// By relative rank.
constexpr Score CandidatePassedBonus[8] = {S(0, 0),   S(6, 13),   S(6, 13), S(14, 29),
                                           S(34, 68), S(83, 166), S(0, 0),  S(0, 0)};
constexpr Score PawnStructureWeight = S(233, 201);

Score evaluatePawns(Color us, const Position& pos, PawnInfo* e) {
  Color them = us ^ 1;
  Bitboard ours = pos.pieces(us, Pawn);
  Bitboard theirs = pos.pieces(them, Pawn);
  Bitboard allPawns = ours | theirs;
  Score value = 0;

  const Square* list = pos.pieceList(us, Pawn);
  for (int i = 0; i < pos.pieceCount(us, Pawn); ++i) {
    Square s = list[i];
    File f = fileOf(s);
    e->pawnlessFiles[us] &= ~(1 << f);

    bool passed = !(theirs & PassedPawnSpan[us][s]);
    bool doubled = ours & AheadSameFileMask[us][s];
    bool opposed = theirs & AheadSameFileMask[us][s];
    bool isolated = !(ours & AdjacentFilesMask[f]);
    Bitboard rank = RankMask[rankOf(s)];
    bool chain = ours & AdjacentFilesMask[f] & (rank | shiftDown(us, rank));

    // Backward: no neighbour behind can support the advance, and the stop
    // square (or the one after) is controlled by an enemy pawn.
    bool backward = false;
    if (!(passed | isolated | chain) && !(ours & AttackSpan[them][s]) &&
        !(theirs & StepAttacks[makePiece(us, Pawn)][s])) {
      // Climb the two files beside the pawn, one rank at a time, up to the first rank with a pawn
      // of either colour. With White pawns on e2 and d4 and a Black pawn on d5, the scan stops at
      // d4 and f4, and the look one rank further finds d5, so e2 is backward.
      Bitboard b = StepAttacks[makePiece(us, Pawn)][s];
      while (b && !(b & allPawns)) b = shiftUp(us, b);
      backward = (b | shiftUp(us, b)) & theirs;
    }

    // Candidate: enough supporters to force a passer through the guards.
    bool candidate = false;
    if (!(passed | opposed | isolated | backward)) {
      // Supporters stand beside or behind on the adjacent files, guards ahead on them. White pawns
      // on d4, e4 and f4 against one on d6 give 2 against 1, so e4 is a candidate.
      Bitboard support = ours & AttackSpan[them][s + pawnPush(us)];
      candidate = support && popCount(support) >= popCount(theirs & AttackSpan[us][s]);
    }

    if (passed) {
      if (relativeRankOf(us, s) >= Rank5) e->pawnlessFiles[them] &= ~(1 << f);
      // Of doubled pawns, the front one alone is recorded.
      if (!doubled) e->passed[us] |= SquareMask[s];
    }

    if (isolated) value = scoreSub(value, IsolatedPenalty[opposed][f]);
    if (doubled) value = scoreSub(value, DoubledPenalty[opposed][f]);
    if (backward) value = scoreSub(value, BackwardPenalty[opposed][f]);
    if (chain) value = scoreAdd(value, ChainMemberBonus[f]);
    if (candidate) value = scoreAdd(value, CandidatePassedBonus[relativeRankOf(us, s)]);
  }
  return value;
}

}  // namespace

void PawnInfoTable::fill(PawnInfo* e, const Position& pos) const {
  e->key = pos.pawnKey();
  e->passed[White] = e->passed[Black] = 0;
  // A shelter cached for the entry's former pawns must not survive, so no king square may match.
  e->shelterKingSquare[White] = e->shelterKingSquare[Black] = NoSquare;
  e->pawnlessFiles[White] = e->pawnlessFiles[Black] = 0xFF;
  e->attackedSquares[White] = pawnAttacksOf(White, pos.pieces(White, Pawn));
  e->attackedSquares[Black] = pawnAttacksOf(Black, pos.pieces(Black, Pawn));
  Score black = evaluatePawns(Black, pos, e);
  Score white = evaluatePawns(White, pos, e);
  e->score = weighted(scoreSub(white, black), PawnStructureWeight);
}

// Pawns in front of the king shield it, weighted by how close they stand;
// enemy pawns advancing on it (not passed ones, which race elsewhere) cost
// half as much.
Score PawnInfo::computeShelter(Color us, const Position& pos, Square k) const {
  int n = relativeRankOf(us, k);
  if (n > Rank4) return 0;
  Bitboard files = FileAndAdjacentMask[fileOf(k)];
  Bitboard own = pos.pieces(us, Pawn) & files;
  Bitboard storm = pos.pieces(us ^ 1, Pawn) & files & ~passed[us ^ 1];
  int first = n == Rank1 ? Rank2 : n;
  auto rowCount = [us](Bitboard b, int relRank) {
    return ByteBitCount[(b >> (8 * relativeRank(us, relRank))) & 0xFF];
  };
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    // A king on its first rank gives weights 64, 32 and 16, on its second 32, 32 and 16. With the
    // king on g1, pawns on f2, g2 and h2 add 3 * 64 = 192, and an enemy pawn on h4 takes off 32 /
    // 2 = 16.
    int w = 64 >> (i + (n - i > 0 ? n - i : 0));
    total += w * rowCount(own, first + i) - w * rowCount(storm, first + i + 1) / 2;
  }
  return makeScore(total, 0);
}
