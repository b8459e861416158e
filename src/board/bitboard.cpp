/*
 * Fills the board's lookup tables in an order where later steps read earlier ones. Rank and file
 * masks come first and are combined into the pawn spans, while step attacks come from fixed square
 * offsets. initMagics then walks the blocker subsets of each square to fill the slider tables, and
 * the empty-board attacks and BetweenMask are read off those tables at the end. Until
 * initBitboards has run, the non-const tables hold only zeros.
 */
#include "board/bitboard.h"

Bitboard SquareMask[64];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard AdjacentFilesMask[8];
Bitboard FileAndAdjacentMask[8];
Bitboard AheadRanksMask[2][8];
Bitboard AheadSameFileMask[2][64];
Bitboard PassedPawnSpan[2][64];
Bitboard AttackSpan[2][64];
Bitboard SquareColorMask[2];
Bitboard BetweenMask[64][64];
Bitboard StepAttacks[16][64];
Bitboard RookEmptyAttacks[64];
Bitboard BishopEmptyAttacks[64];
Bitboard QueenEmptyAttacks[64];
Bitboard RookMask[64];
Bitboard BishopMask[64];
int RookOffset[64];
int BishopOffset[64];
// The size is the sum of all squares' blocks, 2^(64 - shift) entries each: 4 corners of 4096, 24
// edge squares of 2048 and 36 inner squares of 1024 make 102400.
Bitboard RookAttackTable[102400];
Bitboard BishopAttackTable[5248];
#ifdef __BMI2__
Bitboard RookPextTable[102400];
Bitboard BishopPextTable[5248];
#endif
uint8_t ByteBitCount[256];

// Magic multipliers, rank by rank from a1.
const uint64_t RookMagic[64] = {
    0x0A8002C000108020, 0x4440200140003000, 0x8080200010011880, 0x0380180080141000,
    0x1A00060008211044, 0x410001000A0C0008, 0x9500060004008100, 0x0100024284A20700,
    0x0000802140008000, 0x0080C01002A00840, 0x0402004282011020, 0x9862000820420050,
    0x0001001448011100, 0x6432800200800400, 0x040100010002000C, 0x0002800D0010C080,
    0x90C0008000803042, 0x4010004000200041, 0x0003010010200040, 0x0A40828028001000,
    0x0123010008000430, 0x0024008004020080, 0x0060040001104802, 0x00582200028400D1,
    0x4000802080044000, 0x0408208200420308, 0x0610038080102000, 0x3601000900100020,
    0x0000080080040180, 0x00C2020080040080, 0x0080084400100102, 0x4022408200014401,
    0x0040052040800082, 0x0B08200280804000, 0x008A80A008801000, 0x4000480080801000,
    0x0911808800801401, 0x822A003002001894, 0x401068091400108A, 0x000004A10A00004C,
    0x2000800640008024, 0x1486408102020020, 0x000100A000D50041, 0x00810050020B0020,
    0x0204000800808004, 0x00020048100A000C, 0x0112000831020004, 0x0009000040810002,
    0x0440490200208200, 0x8910401000200040, 0x6404200050008480, 0x4B824A2010010100,
    0x04080801810C0080, 0x00000400802A0080, 0x8224080110026400, 0x40002C4104088200,
    0x01002100104A0282, 0x1208400811048021, 0x3201014A40D02001, 0x0005100019200501,
    0x0101000208001005, 0x0002008450080702, 0x001002080301D00C, 0x410201CE5C030092};

const uint64_t BishopMagic[64] = {
    0x0440049104032280, 0x1021023C82008040, 0x0404040082000048, 0x48C4440084048090,
    0x2801104026490000, 0x4100880442040800, 0x0181011002E06040, 0x9101004104200E00,
    0x1240848848310401, 0x2000142828050024, 0x00001004024D5000, 0x0102044400800200,
    0x8108108820112000, 0xA880818210C00046, 0x4008008801082000, 0x0060882404049400,
    0x0104402004240810, 0x000A002084250200, 0x00100B0880801100, 0x0004080201220101,
    0x0044008080A00000, 0x0000202200842000, 0x5006004882D00808, 0x0000200045080802,
    0x0086100020200601, 0xA802080A20112C02, 0x0080411218080900, 0x000200A0880080A0,
    0x9A01010000104000, 0x0028008003100080, 0x0211021004480417, 0x0401004188220806,
    0x00825051400C2006, 0x00140C0210943000, 0x0000242800300080, 0x00C2208120080200,
    0x2430008200002200, 0x1010100112008040, 0x8141050100020842, 0x0000822081014405,
    0x800C049E40400804, 0x4A0404028A000820, 0x0022060201041200, 0x0360904200840801,
    0x0881A08208800400, 0x0060202C00400420, 0x1204440086061400, 0x0008184042804040,
    0x0064040315300400, 0x0C01008801090A00, 0x0808010401140C00, 0x04004830C2020040,
    0x0080005002020054, 0x40000C14481A0490, 0x0010500101042048, 0x1010100200424000,
    0x0000640901901040, 0x00000A0201014840, 0x00840082AA011002, 0x010010840084240A,
    0x0420400810420608, 0x8D40230408102100, 0x4A00200612222409, 0x0A08520292120600};

// 64 minus the relevant-occupancy bits of each square.
const int RookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52, 53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53, 53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53, 53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53, 52, 53, 53, 53, 53, 53, 53, 52};

// A bishop on d4 has 9 relevant squares (b2, c3, b6, c5, e5, f6, g7, e3, f2), so its shift is 55
// and its block has 512 entries.
const int BishopShift[64] = {
    58, 59, 59, 59, 59, 59, 59, 58, 59, 59, 59, 59, 59, 59, 59, 59,
    59, 59, 57, 57, 57, 57, 59, 59, 59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59, 59, 59, 57, 57, 57, 57, 59, 59,
    59, 59, 59, 59, 59, 59, 59, 59, 58, 59, 59, 59, 59, 59, 59, 58};

namespace {

struct Direction {
  int df, dr;
};
constexpr Direction RookDirections[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr Direction BishopDirections[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Squares from s to the board's edge along d.
Bitboard ray(Square s, Direction d) {
  Bitboard result = 0;
  for (int f = fileOf(s) + d.df, r = rankOf(s) + d.dr; f >= 0 && f <= 7 && r >= 0 && r <= 7;
       f += d.df, r += d.dr)
    result |= 1ULL << makeSquare(f, r);
  return result;
}

// True when a step along d raises the square number, as {-1, 1} does with +7. This decides which
// end of a ray's bits is closest to its origin.
constexpr bool goesUp(Direction d) { return d.dr > 0 || (d.dr == 0 && d.df > 0); }

// An empty set gives -1, which must not reach a shift or an index; initMagics asks for the nearest
// or farthest square of non-empty sets only.
Square msb(Bitboard b) { return 63 - std::countl_zero(b); }

// The nearest square of a ray among `squares`, and the farthest.
Square nearest(Direction d, Bitboard squares) { return goesUp(d) ? lsb(squares) : msb(squares); }
Square farthest(Direction d, Bitboard squares) { return goesUp(d) ? msb(squares) : lsb(squares); }

// The blocker subsets of a mask are visited in counting order (subtracting
// the mask carries from one mask square into the next), so the j-th subset
// has j as its PEXT index: its k-th lowest square is in exactly when bit k
// of j is set. Each attack set is the four rays, each cut behind its
// nearest blocker. The mask leaves out the last square of every ray, as a
// blocker there never changes the attack set.
void initMagics(Bitboard* table, Bitboard* pextTable, int* offsets, Bitboard* masks,
                const uint64_t* magics, const int* shifts, const Direction* dirs) {
  // Built for all squares before the main loop, because cutting a ray needs the ray that starts at
  // the blocker's square.
  Bitboard rays[4][64];
  for (int i = 0; i < 4; ++i)
    for (Square s = 0; s < 64; ++s) rays[i][s] = ray(s, dirs[i]);

  int index = 0;
  for (Square s = 0; s < 64; ++s) {
    // Blocks are packed one after another, and the magic and PEXT tables share these offsets, so
    // both must use the same block size for a square.
    offsets[s] = index;
    Bitboard mask = 0;
    // A ray is empty when s is already on that edge, and then there is no last square to drop. For
    // a rook on a1 the mask is a2-a7 and b1-g1: 12 squares, matching shift 52.
    for (int i = 0; i < 4; ++i)
      if (rays[i][s]) mask |= rays[i][s] & ~(1ULL << farthest(dirs[i], rays[i][s]));
    masks[s] = mask;
    Bitboard blockers = 0;
    int j = 0;
    // The test comes last because the empty subset, visited first, is also the value that ends the
    // walk. With mask 1010 (binary) blockers runs 0000, 0010, 1000, 1010 and back to 0000.
    do {
      Bitboard attacks = 0;
      for (int i = 0; i < 4; ++i) {
        Bitboard r = rays[i][s];
        // Removes what lies behind the blocker but keeps the blocker's own square, since it can be
        // captured. For a rook on a1 with a blocker on a4, the ray of a4 (a5-a8) goes and a2, a3,
        // a4 stay.
        if (Bitboard hit = r & blockers) r &= ~rays[i][nearest(dirs[i], hit)];
        attacks |= r;
      }
      // The top bits of the wrapped 64-bit product pick the slot. Two subsets may share a slot
      // only if their attack sets are equal, as the later write replaces the earlier one; a
      // changed multiplier or shift must keep to this.
      table[index + ((blockers * magics[s]) >> shifts[s])] = attacks;
      if (pextTable) pextTable[index + j] = attacks;
      blockers = (blockers - mask) & mask;
      ++j;
    } while (blockers);
    // j is now 2 to the number of mask squares, which equals the magic block's size only while the
    // shift is 64 minus that number.
    index += j;
  }
}

}  // namespace

void initBitboards() {
  // The index agrees with squareColor(): a1 is bit 0 and has colour 0.
  SquareColorMask[0] = 0xAA55AA55AA55AA55ULL;
  SquareColorMask[1] = 0x55AA55AA55AA55AAULL;
  for (int i = 0; i < 8; ++i) {
    FileMask[i] = FileABits << i;
    RankMask[i] = Rank1Bits << (8 * i);
  }
  for (File f = 0; f < 8; ++f) {
    AdjacentFilesMask[f] = (f > 0 ? FileMask[f - 1] : 0) | (f < 7 ? FileMask[f + 1] : 0);
    FileAndAdjacentMask[f] = AdjacentFilesMask[f] | FileMask[f];
  }
  // Each rank adds its neighbour to the neighbour's own mask, so the loops must start from the far
  // end. White's rank 6 takes rank 7 plus the mask of rank 7, which is rank 8.
  AheadRanksMask[White][Rank8] = 0;
  for (Rank r = Rank7; r >= Rank1; --r)
    AheadRanksMask[White][r] = AheadRanksMask[White][r + 1] | RankMask[r + 1];
  AheadRanksMask[Black][Rank1] = 0;
  for (Rank r = Rank2; r <= Rank8; ++r)
    AheadRanksMask[Black][r] = AheadRanksMask[Black][r - 1] | RankMask[r - 1];
  for (Square s = 0; s < 64; ++s) SquareMask[s] = 1ULL << s;
  for (Color c = White; c <= Black; ++c)
    for (Square s = 0; s < 64; ++s) {
      // For White on e4, ahead is ranks 5 to 8: the three tables get e5-e8, then d5-f8, then the d
      // and f files of those ranks, which are the squares the pawn could attack as it advances.
      Bitboard ahead = AheadRanksMask[c][rankOf(s)];
      AheadSameFileMask[c][s] = ahead & FileMask[fileOf(s)];
      PassedPawnSpan[c][s] = ahead & FileAndAdjacentMask[fileOf(s)];
      AttackSpan[c][s] = ahead & AdjacentFilesMask[fileOf(s)];
    }
  for (int i = 0; i < 256; ++i) ByteBitCount[i] = static_cast<uint8_t>(std::popcount(unsigned(i)));

  // Pawn steps are captures only; pushes are not in StepAttacks.
  static const int pawnW[] = {7, 9}, pawnB[] = {-7, -9};
  static const int knight[] = {17, 15, 10, 6, -6, -10, -15, -17};
  static const int king[] = {9, 7, -7, -9, 8, 1, -1, -8};
  for (Square s = 0; s < 64; ++s)
    for (Piece p = 1; p <= 14; ++p) {
      // Piece codes that match no case keep n at 0 and get an empty set, sliders among them.
      const int* steps = nullptr;
      int n = 0;
      if (p == WhitePawn) steps = pawnW, n = 2;
      else if (p == BlackPawn) steps = pawnB, n = 2;
      else if (typeOf(p) == Knight) steps = knight, n = 8;
      else if (typeOf(p) == King) steps = king, n = 8;
      StepAttacks[p][s] = 0;
      for (int i = 0; i < n; ++i) {
        Square t = s + steps[i];
        // The range test comes first so that distance() sees only real squares. The distance test
        // drops steps that wrap round the board: a4 + 7 is h4, seven files away, while a true step
        // covers at most two.
        if (t >= 0 && t <= 63 && distance(s, t) < 3) StepAttacks[p][s] |= 1ULL << t;
      }
    }

#ifdef __BMI2__
  Bitboard* rookPext = RookPextTable;
  Bitboard* bishopPext = BishopPextTable;
#else
  // A null pointer makes initMagics fill the magic table alone.
  Bitboard* rookPext = nullptr;
  Bitboard* bishopPext = nullptr;
#endif
  initMagics(RookAttackTable, rookPext, RookOffset, RookMask, RookMagic, RookShift,
             RookDirections);
  initMagics(BishopAttackTable, bishopPext, BishopOffset, BishopMask, BishopMagic, BishopShift,
             BishopDirections);

  // These lookups go through the slider tables, so this loop would store zeros if it ran before
  // initMagics.
  for (Square s = 0; s < 64; ++s) {
    RookEmptyAttacks[s] = rookAttacks(s, 0);
    BishopEmptyAttacks[s] = bishopAttacks(s, 0);
    QueenEmptyAttacks[s] = RookEmptyAttacks[s] | BishopEmptyAttacks[s];
  }
  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2) {
      BetweenMask[s1][s2] = 0;
      // Pairs that share no line keep an empty mask. So does s1 == s2, as a queen does not attack
      // her own square, which also keeps the division below from a zero distance.
      if (!(QueenEmptyAttacks[s1] & SquareMask[s2])) continue;
      // The difference divided by the distance is the step of one square along the line: a1 to d4
      // is 27 / 3 = 9, visiting b2 and c3. Neighbouring squares give an empty mask.
      int d = (s2 - s1) / distance(s1, s2);
      for (Square s = s1 + d; s != s2; s += d) BetweenMask[s1][s2] |= SquareMask[s];
    }
}
