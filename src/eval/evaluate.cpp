#include "eval/evaluate.h"

#include <algorithm>

#include "eval/eval_scratch.h"
#include "eval/king_safety.h"
#include "eval/passed.h"
#include "eval/trace.h"
#include "eval/weights.h"

namespace {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// [piece type][attacked squares in the mobility area]
constexpr Score MobilityTable[8][32] = {
    {},
    {},
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(12, 7), S(25, 17), S(31, 22), S(38, 27),
     S(38, 27)},
    {S(-25, -30), S(-11, -16), S(3, -2), S(17, 12), S(31, 26), S(45, 40), S(57, 52), S(65, 60),
     S(71, 65), S(74, 69), S(76, 71), S(78, 73), S(79, 74), S(80, 75), S(81, 76), S(81, 76)},
    {S(-20, -36), S(-14, -19), S(-8, -3), S(-2, 13), S(4, 29), S(10, 46), S(14, 62), S(19, 79),
     S(23, 95), S(26, 106), S(27, 111), S(28, 114), S(29, 116), S(30, 117), S(31, 118), S(32, 118)},
    {S(-10, -18), S(-8, -13), S(-6, -7), S(-3, -2), S(-1, 3),  S(1, 8),   S(3, 13),  S(5, 19),
     S(8, 23),    S(10, 27),  S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35),
     S(20, 35),   S(20, 35),  S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35),
     S(20, 35),   S(20, 35),  S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35)},
    {},
    {}};

// Outposts by square seen from the piece owner's side; [0] knights, [1] bishops.
// clang-format off
constexpr Value OutpostTable[2][64] = {
    {0, 0, 0,  0,  0,  0,  0, 0,
     0, 0, 0,  0,  0,  0,  0, 0,
     0, 0, 4,  8,  8,  4,  0, 0,
     0, 4, 17, 26, 26, 17, 4, 0,
     0, 8, 26, 35, 35, 26, 8, 0,
     0, 4, 17, 17, 17, 17, 4, 0,
     0, 0, 0,  0,  0,  0,  0, 0,
     0, 0, 0,  0,  0,  0,  0, 0},
    {0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  5,  5,  5,  5,  0,  0,
     0, 5,  10, 10, 10, 10, 5,  0,
     0, 10, 21, 21, 21, 21, 10, 0,
     0, 5,  8,  8,  8,  8,  5,  0,
     0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  0,  0,  0,  0,  0,  0}};
// clang-format on

// [attacker type][victim type]
constexpr Score ThreatTable[8][8] = {
    {},
    {},
    {S(0, 0), S(7, 39), S(0, 0), S(24, 49), S(41, 100), S(41, 100)},
    {S(0, 0), S(7, 39), S(24, 49), S(0, 0), S(41, 100), S(41, 100)},
    {S(0, 0), S(-1, 29), S(15, 49), S(15, 49), S(0, 0), S(24, 49)},
    {S(0, 0), S(15, 39), S(15, 39), S(15, 39), S(15, 39), S(0, 0)},
    {},
    {}};

constexpr Score PawnThreatPenalty[8] = {S(0, 0),   S(0, 0),    S(56, 70), S(56, 70),
                                        S(76, 99), S(86, 118), S(0, 0),   S(0, 0)};

constexpr Score TempoBonus = S(24, 11);
constexpr Score RookSeventh = S(47, 98);
constexpr Score QueenSeventh = S(27, 54);
constexpr Score RookOpenFile = S(43, 43);
constexpr Score RookHalfOpenFile = S(19, 19);
constexpr Score CorneredBishopPenalty = S(100, 100);
constexpr int TrappedRookBase = 180;

constexpr Bitboard QueenHomeArea[2] = {0x81C3FFULL, 0xFFC3810000000000ULL};

// Below these counts (or on the edge) a piece may be trapped in the endgame.
constexpr int LowMobilityLimit[8] = {0, 0, 1, 1, 2, 7, 0, 0};

// At most 9 pieces fit in the endgame phase; the last slot stays an end mark.
constexpr int LowMobilityRecords = 15;

constexpr Phase EndgamePhaseLimit = 44;
constexpr Value ValueLimit = 31782;

struct PieceTerms {
  Score mobility[2];
  Score byType[2][8];  // all piece terms but mobility
};

Value clampValue(Value v) { return std::clamp(v, -ValueLimit, ValueLimit); }

// Steps 1-11 of a piece's evaluation; returns Us's terms of the type and
// adds its mobility to mob. What the loop reads is copied into locals first:
// the compiler must otherwise reload it after every store into ei.
template <Color Us, PieceType Pt>
Score evaluatePieces(const Position& pos, EvalScratch& ei, Bitboard mobilityArea, Score& mob) {
  constexpr Color Them = Us ^ 1;
  const bool endgame = ei.material->phase <= EndgamePhaseLimit;
  const Bitboard kingArea = ei.kingArea[Us];
  const Bitboard enemyKingAttacks = ei.attacks[Them][King];
  const Bitboard enemyPawnAttacks = ei.attacks[Them][Pawn];
  const Bitboard ownPawnAttacks = ei.attacks[Us][Pawn];
  // Sliders see through friendly pieces moving along the same lines.
  Bitboard occupied = pos.pieces();
  if constexpr (Pt == Bishop) occupied &= ~pos.pieces(Us, Queen);
  if constexpr (Pt == Rook) occupied &= ~pos.pieces(Us, Rook, Queen);
  Bitboard typeAttacks = 0;
  Score score = 0;

  // By square rather than by piece list: the bitboard is in a cache line the
  // evaluation reads anyway, and the order changes nothing (the terms are
  // summed, the low-mobility records are judged one by one).
  for (Bitboard pieces = pos.pieces(Us, Pt); pieces;) {
    Square s = popLsb(pieces);
    Bitboard b;
    if constexpr (Pt == Knight)
      b = StepAttacks[WhiteKnight][s];
    else if constexpr (Pt == Bishop)
      b = bishopAttacks(s, occupied);
    else if constexpr (Pt == Rook)
      b = rookAttacks(s, occupied);
    else
      b = queenAttacks(s, occupied);
    typeAttacks |= b;

    if (b & kingArea) countKingAttacker(ei, Us, Pt, popCount(b & enemyKingAttacks));

    int count = popCount(b & mobilityArea);
    if (endgame) [[unlikely]] {
      if ((count < LowMobilityLimit[Pt] || (SquareMask[s] & BoardEdge)) &&
          ei.lowMobilityEnd < ei.lowMobility + LowMobilityRecords) {
        *ei.lowMobilityEnd++ = {b, Pt, Us, s, count};
        ei.lowMobilityEnd->attacks = 0;
      }
    }
    mob = scoreAdd(mob, MobilityTable[Pt][count]);

    if (enemyPawnAttacks & SquareMask[s]) score = scoreSub(score, PawnThreatPenalty[Pt]);

    if constexpr (Pt == Knight || Pt == Bishop) {
      // Outposts: squares no enemy pawn can ever attack.
      if (!(pos.pieces(Them, Pawn) & AttackSpan[Us][s])) {
        Value o = OutpostTable[Pt - Knight][relativeSquare(Us, s)];
        if (o && (ownPawnAttacks & SquareMask[s])) {
          if (pos.pieces(Them, Knight) ||
              (pos.pieces(Them, Bishop) & SquareColorMask[squareColor(s)]))
            o += o / 2;
          else
            o = 2 * o + o / 2;
        }
        score = scoreAdd(score, makeScore(o, o));
      }
    }

    if constexpr (Pt == Bishop) {
      // Chess960: a bishop in its corner walled in by its own pawns.
      if (pos.chess960() && (s == relativeSquare(Us, A1) || s == relativeSquare(Us, H1))) {
        int d = (fileOf(s) == FileA ? 1 : -1) + pawnPush(Us);
        Piece ownPawn = makePiece(Us, Pawn);
        if (pos.pieceOn(s + d) == ownPawn) {
          if (!pos.isEmpty(s + d + pawnPush(Us)))
            score = scoreSub(score, makeScore(2 * mgValue(CorneredBishopPenalty),
                                              2 * egValue(CorneredBishopPenalty)));
          else if (pos.pieceOn(s + 2 * d) == ownPawn)
            score = scoreSub(score, CorneredBishopPenalty);
          else
            score = scoreSub(score, makeScore(mgValue(CorneredBishopPenalty) / 2,
                                              egValue(CorneredBishopPenalty) / 2));
        }
      }
    }

    if constexpr (Pt == Rook || Pt == Queen) {
      if (relativeRankOf(Us, s) == Rank7 && relativeRankOf(Us, pos.kingSquare(Them)) == Rank8)
        score = scoreAdd(score, Pt == Rook ? RookSeventh : QueenSeventh);
    }

    if constexpr (Pt == Rook) {
      int openFiles = ei.pawns->pawnlessFiles[Us];
      File f = fileOf(s);
      if (openFiles & (1 << f)) {
        score = scoreAdd(
            score, (ei.pawns->pawnlessFiles[Them] & (1 << f)) ? RookOpenFile : RookHalfOpenFile);
      } else if (count <= 6) {
        // A rook shut in by its own uncastled king.
        Square k = pos.kingSquare(Us);
        File kf = fileOf(k);
        bool sameRank = relativeRankOf(Us, k) == Rank1 || rankOf(k) == rankOf(s);
        bool trapped = false;
        if (kf >= FileE && f > kf && sameRank)
          trapped = !(openFiles >> (kf + 1));
        else if (kf <= FileD && f < kf && sameRank)
          trapped = !(openFiles & ((1 << kf) - 1));
        if (trapped) {
          int p = TrappedRookBase - 16 * count;
          if (pos.castling() & (shortRight(Us) | longRight(Us))) p /= 2;
          score = scoreSub(score, makeScore(p, 0));
        }
      }
    }
  }
  ei.attacks[Us][Pt] = typeAttacks;
  return score;
}

// All of Us's piece terms but mobility; fills attacks[Us][0].
template <Color Us>
Score evaluateAllPieces(const Position& pos, EvalScratch& ei, PieceTerms& terms) {
  constexpr Color Them = Us ^ 1;
  Bitboard mobilityArea = ~(pos.pieces(Us) | ei.attacks[Them][Pawn]);
  Score mob = 0;
  Score* byType = terms.byType[Us];
  byType[Knight] = evaluatePieces<Us, Knight>(pos, ei, mobilityArea, mob);
  byType[Bishop] = evaluatePieces<Us, Bishop>(pos, ei, mobilityArea, mob);
  byType[Rook] = evaluatePieces<Us, Rook>(pos, ei, mobilityArea, mob);
  byType[Queen] = evaluatePieces<Us, Queen>(pos, ei, mobilityArea, mob);
  terms.mobility[Us] = mob;
  ei.attacks[Us][0] = ei.attacks[Us][Pawn] | ei.attacks[Us][Knight] | ei.attacks[Us][Bishop] |
                      ei.attacks[Us][Rook] | ei.attacks[Us][Queen] | ei.attacks[Us][King];
  return scoreAdd(scoreAdd(byType[Knight], byType[Bishop]), scoreAdd(byType[Rook], byType[Queen]));
}

// Attacks on enemy pieces that no enemy pawn defends.
Score evaluateThreats(const Position& pos, const EvalScratch& ei, Color us) {
  Color them = us ^ 1;
  Bitboard weak = pos.pieces(them) & ~ei.attacks[them][Pawn] & ei.attacks[us][0];
  Score score = 0;
  if (!weak) return score;
  for (PieceType t = Knight; t <= Queen; ++t) {
    Bitboard b = ei.attacks[us][t] & weak;
    if (!b) continue;
    for (PieceType v = Pawn; v <= Queen; ++v)
      if (b & pos.pieces(them, v)) score = scoreAdd(score, ThreatTable[t][v]);
  }
  return score;
}

// Endgame only: a stuck king, and pieces that cannot get out without loss.
void trappedPiecePass(const Position& pos, const EvalScratch& ei, Score mob[2]) {
  bool stuck[2];
  for (Color c = White; c <= Black; ++c) {
    Color them = c ^ 1;
    stuck[c] = pos.nonPawnMaterial(them) &&
               !(ei.attacks[c][King] & ~(pos.pieces(c) | ei.attacks[them][0]));
    if (stuck[c]) mob[c] = scoreSub(mob[c], makeScore(0, 400));
  }

  for (const LowMobilityRecord* r = ei.lowMobility; r->attacks; ++r) {
    Color c = r->color, them = c ^ 1;
    PieceType t = r->type;
    if (pos.nonPawnMaterial(c) + PieceValueMg[Bishop] < pos.nonPawnMaterial(them)) continue;
    if (t == Queen && (QueenHomeArea[c] & SquareMask[r->square]) && r->mobility <= 6) {
      mob[c] = scoreSub(mob[c], makeScore(0, stuck[c] ? 2558 : 1279));
      continue;
    }
    Bitboard blockers = stuck[c] ? pos.pieces(c) : pos.pieces(c, Pawn);
    if (r->attacks & ~blockers & ~ei.attacks[them][0]) continue;

    Bitboard escape = r->attacks & ~blockers & ~ei.attacks[them][Pawn];
    if (t == Queen)
      escape &= ~(ei.attacks[them][Knight] | ei.attacks[them][Bishop] | ei.attacks[them][Rook]);
    else if (t == Rook)
      escape &= ~(ei.attacks[them][Knight] | ei.attacks[them][Bishop]);
    else if (r->attacks & pos.pieces(them) & ~pos.pieces(them, Pawn))
      continue;  // a minor piece can trade itself

    bool covered = false;
    for (PieceType u = Pawn; u <= King; ++u)
      if (u != t && (ei.attacks[c][u] & escape)) covered = true;
    if (covered) continue;

    Value loss = stuck[c] ? PieceValueEg[t] : PieceValueEg[t] / 2;
    mob[c] = scoreSub(mob[c], makeScore(0, loss));
  }
}

// True when the side to move has no legal move by these bitboard tests.
bool noMoveTest(const Position& pos, const EvalScratch& ei) {
  Color us = pos.sideToMove(), them = us ^ 1;
  if (pos.pieceCount(us, Queen)) return false;
  if (ei.attacks[us][Pawn] & pos.pieces(them)) return false;
  if (shiftUp(us, pos.pieces(us, Pawn)) & ~pos.pieces()) return false;
  if (ei.attacks[us][King] & ~pos.pieces(us) & ~ei.attacks[them][0]) return false;
  for (PieceType t : {Rook, Bishop, Knight}) {
    if (!(ei.attacks[us][t] & ~pos.pieces(us))) continue;
    // A single pinned piece is stuck unless it can move along its pin line,
    // towards the king or towards (and onto) the pinner.
    if (pos.pieceCount(us, t) != 1) return false;
    Square s = pos.pieceList(us, t)[0];
    if (!(pos.pinned() & SquareMask[s])) return false;
    Square k = pos.kingSquare(us);
    for (Bitboard b = ei.attacks[us][t] & ~pos.pieces(us); b;)
      if (aligned(k, s, popLsb(b))) return false;
  }
  return true;
}

// The side behind, with a locked pawn mass and a king that cannot get out,
// cannot lose.
bool lockedDefender(const Position& pos, const EvalScratch& ei, Color c) {
  Color them = c ^ 1;
  Value npm = pos.nonPawnMaterial(c);
  if (npm > 2106) return false;
  if (npm > PieceValueMg[Rook] && !pos.pieceCount(c, Rook)) return false;
  if (ei.attacks[c][King] & ~ei.attacks[them][0] & ~pos.pieces(c, Pawn)) return false;
  if (ei.attacks[c][Pawn] & pos.pieces(them)) return false;
  if (pos.pieces(c, Pawn)) {
    Bitboard blocked = pos.piecesOfType(King) | pos.pieces(them) | pos.piecesOfType(Pawn);
    if (shiftUp(c, pos.pieces(c, Pawn)) & ~blocked) return false;
  }
  return true;
}

template <bool Trace>
Value doEvaluate(const Position& pos, EvalTables& tables, Value& margin, TraceSummary* summary) {
  Color us = pos.sideToMove();
  EvalScratch ei;
  ei.weights = &tables.weights;
  ei.margins[White] = ei.margins[Black] = 0;
  ei.lowMobilityEnd = ei.lowMobility;
  ei.lowMobility[0].attacks = 0;

  // Step 1: material, piece-square sum and tempo.
  ei.material = tables.material.probe(pos);
  Score imbalance = makeScore(ei.material->imbalance, ei.material->imbalance);
  Score psqTempo =
      us == White ? scoreAdd(pos.psqScore(), TempoBonus) : scoreSub(pos.psqScore(), TempoBonus);
  Score score = scoreAdd(imbalance, psqTempo);

  // Step 2: a specialised endgame function may decide on its own.
  if (ei.material->evalFn) {
    Value v = ei.material->evalFn->rate(pos);
    if (v != ValueNone) {
      margin = 0;
      return clampValue(v);
    }
  }

  // Step 3: pawn structure.
  ei.pawns = tables.pawns.probe(pos);
  score = scoreAdd(score, ei.pawns->score);

  // Step 4: king and pawn attacks, king-attack bookkeeping.
  for (Color c = White; c <= Black; ++c) {
    ei.attacks[c ^ 1][King] = StepAttacks[WhiteKing][pos.kingSquare(c ^ 1)];
    ei.attacks[c][Pawn] = ei.pawns->attackedSquares[c];
    initKingAttacks(pos, ei, c);
  }

  // Step 5: pieces, Black first.
  PieceTerms terms;
  Score blackPieces = evaluateAllPieces<Black>(pos, ei, terms);
  Score whitePieces = evaluateAllPieces<White>(pos, ei, terms);
  score = scoreAdd(score, scoreSub(whitePieces, blackPieces));

  // Step 6: mobility, after the endgame trapped-piece test lowered it.
  Phase phase = ei.material->phase;
  if (phase <= EndgamePhaseLimit) trappedPiecePass(pos, ei, terms.mobility);
  Score mobilityWeight = ei.weights->mobility;
  score = scoreAdd(
      score, weighted(scoreSub(terms.mobility[White], terms.mobility[Black]), mobilityWeight));

  // Step 7: king safety.
  Score king[2] = {evaluateKing(pos, ei, White), evaluateKing(pos, ei, Black)};
  score = scoreAdd(score, scoreSub(king[White], king[Black]));
  margin = ei.margins[us];

  // Step 8: threats and passed pawns.
  Score threats[2] = {evaluateThreats(pos, ei, White), evaluateThreats(pos, ei, Black)};
  score = scoreAdd(score, scoreSub(threats[White], threats[Black]));
  Score passed[2] = {evaluatePassedPawns(pos, ei, White), evaluatePassedPawns(pos, ei, Black)};
  score = scoreAdd(score, scoreSub(passed[White], passed[Black]));

  // Step 9: pawn races and space.
  bool pawnRace = !pos.nonPawnMaterial(White) || !pos.nonPawnMaterial(Black);
  Score unstoppable = pawnRace || Trace ? evaluateUnstoppablePawns(pos, ei) : 0;
  if (pawnRace) score = scoreAdd(score, unstoppable);
  int space[2] = {0, 0};
  if (ei.material->spaceFactor) {
    space[White] = spaceCount(pos, ei, White);
    space[Black] = spaceCount(pos, ei, Black);
    score = scoreAdd(
        score, weighted(makeScore((space[White] - space[Black]) * ei.material->spaceFactor, 0),
                        ei.weights->space));
  }

  if constexpr (Trace) {
    for (Color c = White; c <= Black; ++c)
      for (PieceType t = Knight; t <= Queen; ++t)
        summary->terms[c][TraceKnights + t - Knight] = terms.byType[c][t];
    summary->terms[White][TraceKingSafety] = king[White];
    summary->terms[Black][TraceKingSafety] = king[Black];
  }

  // Step 10: scale factor and the endgame-phase exits.
  Value eg = egValue(score);
  ScaleFactor sf = ei.material->scaleFor(pos, eg > 0 ? White : Black);
  if (phase <= EndgamePhaseLimit) {
    if (noMoveTest(pos, ei)) return ValueDraw;

    if (sf == ScaleNormal && ((eg <= -PieceValueMg[Pawn] && pos.nonPawnMaterial(White) &&
                               lockedDefender(pos, ei, White)) ||
                              (eg >= PieceValueMg[Pawn] && pos.nonPawnMaterial(Black) &&
                               lockedDefender(pos, ei, Black)))) {
      Value r = eg > 0 ? (eg - 198) / 16 + 198 : (eg + 198) / 16 - 198;
      return us == White ? r : -r;
    }

    // Six or more locked pawn pairs: hardly anything can be won.
    if (pos.pieceCount(White, Pawn) >= 6 && pos.pieceCount(Black, Pawn) >= 6) {
      int locked = popCount(shiftUp(White, pos.pieces(White, Pawn)) & pos.pieces(Black, Pawn));
      if (locked >= 6) return (us == White ? eg : -eg) / (locked == 8 ? 32 : 8);
    }
  }

  // Step 11: opposite-coloured bishops.
  if (phase < PhaseMidgame && pos.pieceCount(White, Bishop) == 1 &&
      pos.pieceCount(Black, Bishop) == 1 &&
      squareColor(pos.pieceList(White, Bishop)[0]) !=
          squareColor(pos.pieceList(Black, Bishop)[0]) &&
      sf == ScaleNormal) {
    Value npmW = pos.nonPawnMaterial(White), npmB = pos.nonPawnMaterial(Black);
    Value gap = npmW > npmB ? npmW - npmB : npmB - npmW;
    if (gap < (phase < 32 ? PieceValueMg[Rook] : PieceValueMg[Pawn])) {
      bool bishopsOnly = npmW == PieceValueMg[Bishop] && npmB == PieceValueMg[Bishop];
      int pawns = pos.pieceCount(White, Pawn) + pos.pieceCount(Black, Pawn);
      sf = bishopsOnly ? (pawns == 1 ? 8 : 32) : 50;
    }
  }

  // Step 12: blend the two halves by phase, round to a multiple of 8.
  Value v = ((eg * sf / 64) * (PhaseMidgame - phase) + mgValue(score) * phase) / PhaseMidgame;
  v = clampValue((v + 4) & ~7);

  if constexpr (Trace) {
    summary->terms[White][TraceMaterialPsq] = psqTempo;
    summary->terms[White][TraceImbalance] = imbalance;
    summary->terms[White][TracePawns] = ei.pawns->score;
    summary->terms[White][TraceMobility] = weighted(terms.mobility[White], mobilityWeight);
    summary->terms[Black][TraceMobility] = weighted(terms.mobility[Black], mobilityWeight);
    summary->terms[White][TraceThreats] = threats[White];
    summary->terms[Black][TraceThreats] = threats[Black];
    summary->terms[White][TracePassedPawns] = passed[White];
    summary->terms[Black][TracePassedPawns] = passed[Black];
    summary->terms[White][TraceUnstoppable] = unstoppable;
    for (Color c = White; c <= Black; ++c)
      summary->terms[c][TraceSpace] =
          weighted(makeScore(space[c] * ei.material->spaceFactor, 0), ei.weights->space);
    summary->terms[White][TraceTotal] = score;
    summary->complete = true;
    summary->margins[White] = ei.margins[White];
    summary->margins[Black] = ei.margins[Black];
    summary->phase = phase;
    summary->scale = sf;
    summary->value = v;
  }
  return us == White ? v : -v;
}

}  // namespace

Value evaluate(const Position& pos, EvalTables& tables, Value& margin) {
  return doEvaluate<false>(pos, tables, margin, nullptr);
}

Value evaluateTraced(const Position& pos, EvalTables& tables, Value& margin,
                     TraceSummary& summary) {
  summary = TraceSummary{};
  return doEvaluate<true>(pos, tables, margin, &summary);
}
