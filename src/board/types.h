// Primitive chess types. Everything is a plain integer with a fixed code, so
// tables elsewhere are indexed directly by these values.
#pragma once

#include <cstdint>
#include <string>

using Bitboard = uint64_t;
using Key = uint64_t;

using Color = int;
constexpr Color White = 0;
constexpr Color Black = 1;

using PieceType = int;
constexpr PieceType NoPieceType = 0;
constexpr PieceType Pawn = 1;
constexpr PieceType Knight = 2;
constexpr PieceType Bishop = 3;
constexpr PieceType Rook = 4;
constexpr PieceType Queen = 5;
constexpr PieceType King = 6;

using Piece = int;
constexpr Piece WhitePawn = 1, WhiteKnight = 2, WhiteBishop = 3, WhiteRook = 4, WhiteQueen = 5,
                WhiteKing = 6;
constexpr Piece BlackPawn = 9, BlackKnight = 10, BlackBishop = 11, BlackRook = 12, BlackQueen = 13,
                BlackKing = 14;
constexpr Piece NoPiece = 16;

using Square = int;
using File = int;
using Rank = int;
constexpr Square NoSquare = 64;

enum SquareName : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};

constexpr File FileA = 0, FileB = 1, FileC = 2, FileD = 3, FileE = 4, FileF = 5, FileG = 6,
               FileH = 7;
constexpr Rank Rank1 = 0, Rank2 = 1, Rank3 = 2, Rank4 = 3, Rank5 = 4, Rank6 = 5, Rank7 = 6,
               Rank8 = 7;

using CastlingRights = int;
constexpr CastlingRights WhiteShort = 1;
constexpr CastlingRights BlackShort = 2;
constexpr CastlingRights WhiteLong = 4;
constexpr CastlingRights BlackLong = 8;
constexpr CastlingRights AllCastling = 15;

constexpr CastlingRights shortRight(Color c) { return 1 << c; }
constexpr CastlingRights longRight(Color c) { return 4 << c; }

// Move: a 16-bit word in an int. Bits 0-5 destination, 6-11 origin,
// 12-13 promotion type minus 2, 14-15 kind. Castling is "king takes own rook".
using Move = int;
constexpr Move NoMove = 0;
constexpr Move NullMove = 65;
constexpr int MoveNormal = 0;
constexpr int MovePromotion = 0x4000;
constexpr int MoveEnPassant = 0x8000;
constexpr int MoveCastling = 0xC000;

struct ScoredMove {
  Move move;
  int score;
};

constexpr int MaxMoves = 256;
constexpr int MaxPly = 216;

using Value = int;
constexpr Value ValueDraw = 0;
constexpr Value ValueKnownWin = 15000;
constexpr Value ValueMate = 32000;
constexpr Value ValueInfinite = 32001;
constexpr Value ValueNone = 32002;
constexpr Value ValueMateInMaxPly = ValueMate - MaxPly;
constexpr Value ValueMatedInMaxPly = -ValueMateInMaxPly;

constexpr Value mateIn(int ply) { return ValueMate - ply; }
constexpr Value matedIn(int ply) { return ply - ValueMate; }

// Packed middlegame/endgame pair: mg * 65536 + eg. Built with unsigned
// arithmetic so a negative endgame half borrows from the upper half without UB.
using Score = int;
constexpr Score makeScore(int mg, int eg) {
  return static_cast<Score>((static_cast<uint32_t>(mg) << 16) + static_cast<uint32_t>(eg));
}
constexpr Value egValue(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(s)); }
constexpr Value mgValue(Score s) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(s) + 0x8000u) >> 16));
}
constexpr Score scoreAdd(Score a, Score b) {
  return static_cast<Score>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr Score scoreSub(Score a, Score b) {
  return static_cast<Score>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Search depth in half plies: OnePly is 2, so extensions and reductions of
// half a ply are whole numbers. A depth of 16 is eight plies. The
// quiescence search runs at DepthZero and below, one OnePly less a level.
using Depth = int;
constexpr Depth DepthZero = 0;
constexpr Depth OnePly = 2;
constexpr Depth DepthQsChecks = -2;    // its first level: quiet checks too
constexpr Depth DepthQsNoChecks = -4;  // below it
constexpr Depth DepthNone = -254;      // an entry that may not cut off

using Phase = int;
constexpr Phase PhaseEndgame = 0;
constexpr Phase PhaseMidgame = 128;

using ScaleFactor = int;
constexpr ScaleFactor ScaleNormal = 64;
constexpr ScaleFactor ScaleDraw = 0;
constexpr ScaleFactor ScaleNone = 255;

// Piece values indexed by piece type.
constexpr Value PieceValueMg[8] = {0, 198, 817, 836, 1270, 2521, 0, 0};
constexpr Value PieceValueEg[8] = {0, 258, 846, 857, 1278, 2558, 0, 0};
constexpr Value ExchangeValue[8] = {0, 198, 836, 836, 1270, 2521, 0, 0};

constexpr Piece makePiece(Color c, PieceType pt) { return c * 8 + pt; }
constexpr PieceType typeOf(Piece p) { return p & 7; }
constexpr Color colorOf(Piece p) { return p >> 3; }

constexpr File fileOf(Square s) { return s & 7; }
constexpr Rank rankOf(Square s) { return s >> 3; }
constexpr Square makeSquare(File f, Rank r) { return r * 8 + f; }
constexpr Rank relativeRank(Color c, Rank r) { return c == White ? r : 7 - r; }
constexpr Rank relativeRankOf(Color c, Square s) { return relativeRank(c, rankOf(s)); }
constexpr Square relativeSquare(Color c, Square s) { return c == White ? s : s ^ 56; }
constexpr int pawnPush(Color c) { return c == White ? 8 : -8; }
constexpr bool isDark(Square s) { return ((fileOf(s) + rankOf(s)) & 1) == 0; }

inline std::string squareText(Square s) {
  return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

constexpr Square moveTo(Move m) { return m & 63; }
constexpr Square moveFrom(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return m & 0xC000; }
constexpr PieceType promotionType(Move m) { return ((m >> 12) & 3) + 2; }
constexpr Move makeMove(Square from, Square to) { return from * 64 + to; }
constexpr Move makePromotion(Square from, Square to, PieceType pt) {
  return MovePromotion | ((pt - 2) << 12) | makeMove(from, to);
}
constexpr Move makeEnPassant(Square from, Square to) { return MoveEnPassant | makeMove(from, to); }
constexpr Move makeCastling(Square kingFrom, Square rookFrom) {
  return MoveCastling | makeMove(kingFrom, rookFrom);
}
// A real move has origin different from destination (excludes NoMove and NullMove).
constexpr bool isRealMove(Move m) { return moveFrom(m) != moveTo(m); }

constexpr int distance(Square a, Square b) {
  int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
  int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
  return df > dr ? df : dr;
}
