#include "board/zobrist.h"

Key ZobPiece[2][8][64];
Key ZobEnPassant[64];
Key ZobCastling[16];
Key ZobExclusion;
Score PieceSquareScore[16][64];

void initZobrist() {
  KeyGenerator rng;
  constexpr Key Mask = 0x7FFFFFFFFFFFFFFFULL;  // bit 63 is reserved for the side to move
  for (Color c = White; c <= Black; ++c)
    for (int t = 0; t < 8; ++t)
      for (Square s = 0; s < 64; ++s) ZobPiece[c][t][s] = rng.next() & Mask;
  for (Square s = 0; s < 64; ++s) ZobEnPassant[s] = rng.next() & Mask;
  for (int i = 0; i < 16; ++i) ZobCastling[i] = rng.next() & Mask;
  ZobExclusion = rng.next() & Mask;
}

namespace {

// White's point of view, files a-d (the board is symmetric left to right).
struct HalfTable {
  int mg[8][4];
  int eg[8][4];
};

const HalfTable PawnTable = {
    {{0, 0, 0, 0}, {170, 192, 202, 212}, {170, 192, 207, 234}, {170, 192, 215, 256},
     {170, 192, 215, 234}, {170, 192, 207, 212}, {170, 192, 202, 212}, {0, 0, 0, 0}},
    {{0, 0, 0, 0}, {250, 250, 250, 250}, {250, 250, 250, 250}, {250, 250, 250, 250},
     {250, 250, 250, 250}, {250, 250, 250, 250}, {250, 250, 250, 250}, {0, 0, 0, 0}}};

const HalfTable KnightTable = {
    {{682, 710, 737, 750}, {724, 750, 778, 792}, {764, 792, 818, 830}, {792, 818, 844, 858},
     {806, 830, 858, 872}, {806, 830, 858, 872}, {764, 792, 818, 830}, {624, 750, 778, 792}},
    {{742, 767, 791, 804}, {767, 791, 816, 829}, {791, 816, 840, 851}, {804, 829, 851, 864},
     {804, 829, 851, 864}, {791, 816, 840, 851}, {767, 791, 816, 829}, {742, 767, 791, 804}}};

const HalfTable BishopTable = {
    {{796, 796, 801, 806}, {819, 836, 832, 836}, {823, 832, 844, 840}, {828, 836, 840, 853},
     {828, 836, 840, 853}, {823, 832, 844, 840}, {819, 836, 832, 836}, {819, 819, 823, 828}},
    {{798, 815, 822, 831}, {815, 831, 839, 846}, {822, 839, 846, 853}, {831, 846, 853, 861},
     {831, 846, 853, 861}, {822, 839, 846, 853}, {815, 831, 839, 846}, {798, 815, 822, 831}}};

const HalfTable RookTable = {
    {{1258, 1263, 1268, 1272}, {1258, 1263, 1268, 1272}, {1258, 1263, 1268, 1272},
     {1258, 1263, 1268, 1272}, {1258, 1263, 1268, 1272}, {1258, 1263, 1268, 1272},
     {1258, 1263, 1268, 1272}, {1258, 1263, 1268, 1272}},
    {{1281, 1281, 1281, 1281}, {1281, 1281, 1281, 1281}, {1281, 1281, 1281, 1281},
     {1281, 1281, 1281, 1281}, {1281, 1281, 1281, 1281}, {1281, 1281, 1281, 1281},
     {1281, 1281, 1281, 1281}, {1281, 1281, 1281, 1281}}};

const HalfTable QueenTable = {
    {{2529, 2529, 2529, 2529}, {2529, 2529, 2529, 2529}, {2529, 2529, 2529, 2529},
     {2529, 2529, 2529, 2529}, {2529, 2529, 2529, 2529}, {2529, 2529, 2529, 2529},
     {2529, 2529, 2529, 2529}, {2529, 2529, 2529, 2529}},
    {{2478, 2504, 2516, 2528}, {2504, 2528, 2540, 2552}, {2516, 2540, 2552, 2564},
     {2528, 2552, 2564, 2576}, {2528, 2552, 2564, 2576}, {2516, 2540, 2552, 2564},
     {2504, 2528, 2540, 2552}, {2478, 2504, 2516, 2528}}};

const HalfTable KingTable = {
    {{287, 311, 262, 214}, {262, 287, 238, 190}, {214, 238, 190, 142}, {190, 214, 167, 119},
     {167, 190, 142, 94}, {142, 167, 119, 69}, {119, 142, 94, 46}, {94, 119, 69, 21}},
    {{18, 77, 105, 135}, {77, 135, 165, 193}, {105, 165, 193, 222}, {135, 193, 222, 251},
     {135, 193, 222, 251}, {105, 165, 193, 222}, {77, 135, 165, 193}, {18, 77, 105, 135}}};

const HalfTable* const Tables[7] = {nullptr,      &PawnTable,  &KnightTable, &BishopTable,
                                    &RookTable,   &QueenTable, &KingTable};

}  // namespace

void initPieceSquare() {
  for (int p = 0; p < 16; ++p)
    for (Square s = 0; s < 64; ++s) PieceSquareScore[p][s] = 0;
  for (PieceType t = Pawn; t <= King; ++t)
    for (Square s = 0; s < 64; ++s) {
      File f = fileOf(s) < 4 ? fileOf(s) : 7 - fileOf(s);
      Rank r = rankOf(s);
      PieceSquareScore[makePiece(White, t)][s] =
          makeScore(Tables[t]->mg[r][f], Tables[t]->eg[r][f]);
    }
  for (PieceType t = Pawn; t <= King; ++t)
    for (Square s = 0; s < 64; ++s)
      PieceSquareScore[makePiece(Black, t)][s] = -PieceSquareScore[makePiece(White, t)][s ^ 56];
}
