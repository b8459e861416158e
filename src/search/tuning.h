// The search's tuning numbers, each with what it trades. Depths are in half
// plies (OnePly = 2), values in the evaluation's units (a pawn is 198),
// iterations are those of iterative deepening.
#pragma once

#include "board/types.h"

// Material thresholds of several rules: a queen, a rook and a little more
// means a middlegame is still on the board.
constexpr Value QueenAndRookMaterial = 3791;

// Two pawns: a root score this large decides the game for the probes of the
// node search (and for the stable probe's bound).
constexpr Value LargeScore = 396;
// A side two pawns' worth of pieces behind can hold a fortress only in the
// cases fortressTest knows; one nearer level is left to the search.
constexpr Value FortressDeficit = 396;

// --- The node search before the move loop ---

// Razoring: near the horizon, a node whose refined value lies this far below
// beta is settled by a quiescence search. A wider margin razors less and
// misses fewer quiet resources.
constexpr Depth RazorDepth = 4 * OnePly;  // below this depth only
constexpr Value razorMargin(Depth depth) { return 512 + 16 * depth; }

// Static null-move pruning: below this depth a value that stays above beta
// after the futility margin of the depth is trusted without a search.
constexpr Depth StaticNullDepth = 4 * OnePly;

// The persistent-score probe: a side long seen losing by much at the root,
// far below alpha at a deep node that looks like a fortress, searches the
// node again against a lower target; a fortress that holds is worth the
// persistent score. Deep nodes only (counted without the parent's
// reduction), where the extra search is small beside the tree below.
constexpr Depth PersistentProbeDepth = 20 * OnePly;
constexpr Value PersistentProbeGap = 250;  // estimate this far below alpha
// The target lies below the estimate by a sixth of it and more the deeper
// the node (with pawns), or by the depth (without).
constexpr Value persistentProbeTarget(Value estimate, Depth fullDepth, bool pawns, Depth depth) {
  return pawns ? estimate + estimate / 6 + 4 * (15 * OnePly - fullDepth) : estimate - depth;
}

// The null-move search: from above one ply, reduced by three plies and an
// eighth of the depth, a ply more when the value is a pawn above beta.
// Larger reductions find refutations cheaper and miss more threats.
constexpr Depth NullMoveMinDepth = OnePly;  // tried above this depth
constexpr Depth nullMoveReduction(Depth depth, bool farAboveBeta) {
  return depth / 4 + 3 * OnePly + (farAboveBeta ? OnePly : 0);
}
// Below this depth a null-move cutoff is trusted; from it on the node is
// searched again without the null move, against zugzwang.
constexpr Depth NullVerifyDepth = 8 * OnePly;
// A static value this far above beta (half of beta's size less 100, at
// least 250) raises the verification bound towards the value, less
// VerifyEvalGap: a large advantage must be shown, not a narrow one.
constexpr Value verifyMargin(Value beta) {
  const Value half = (beta < 0 ? -beta : beta) / 2 - 100;
  return half > 250 ? half : 250;
}
constexpr Value VerifyEvalGap = 149;
// The raised bound lies at most a quarter of the depth squared above beta:
// the deeper the node, the more of the advantage the verification must show.
constexpr Value verifyBoundRise(Depth depth) { return depth * depth / 4; }
// The second verification, without the best move's piece type or move, at
// half depth less two plies, against a bound lowered by the depth: leaving
// the best move out may cost a little without being zugzwang.
constexpr Depth secondVerifyDepth(Depth depth) { return depth / 2 - 2 * OnePly; }
constexpr Value secondVerifyBoundDrop(Depth depth) { return depth; }

// ProbCut, after a failed null move below this depth: a capture that beats
// beta by ProbCutMargin (the static value and ProbCutEvalMargin, if more) at
// ProbCutReduction less is taken as a cutoff.
constexpr Depth ProbCutMaxDepth = 8 * OnePly;
constexpr Value ProbCutMargin = 200;
constexpr Value ProbCutEvalMargin = 100;
constexpr Depth ProbCutReduction = 4 * OnePly;

// A threat connected with the opponent's last move makes a reduced parent
// search again at full depth; only near the horizon, where reductions miss
// such tactics most.
constexpr Depth ConnectedThreatDepth = 5 * OnePly;

// Internal iterative deepening: a node without a transposition move finds one
// with a shallower search first. PV nodes from IidPvDepth, two plies less;
// NonPV nodes from IidNonPvDepth at half depth, and only where a cutoff is
// likely (the static value within IidEvalMargin of beta) or something is
// at stake.
constexpr Depth IidPvDepth = 5 * OnePly;
constexpr Depth IidPvReduction = 2 * OnePly;
constexpr Depth IidNonPvDepth = 8 * OnePly;
constexpr Depth iidNonPvDepth(Depth depth) { return depth / 2; }
constexpr Value IidEvalMargin = 256;

// The stable-score probe: at very deep nodes whose window holds the root's
// long-stable large score (negated) while the estimate stands far above
// beta, a half-depth search against a bound at or below zero (never below
// -LargeScore) decides at once; a value between the bound and the stable
// score returns the mark just beyond it, which a PV parent does not count
// as a score. Deep nodes do not spend full searches re-deriving a score
// the root has long known.
constexpr Depth StableProbeDepth = 30 * OnePly;
constexpr Value StableProbeGap = 650;    // estimate this far above beta
constexpr Value StableProbeWindow = 32;  // windows at most this wide
constexpr Depth stableProbeSearchDepth(Depth depth) { return depth / 2; }
// The probe's bound: the depth below the estimate (never below -LargeScore),
// and never above zero.
constexpr Value stableProbeBound(Value estimate, Depth depth) {
  const Value floor = estimate > -LargeScore ? estimate : -LargeScore;
  return floor - depth < 0 ? floor - depth : 0;
}

// The lone-holding-move test: at a drawn-looking NonPV node deep enough,
// every move other than the transposition move is tried at a reduced depth
// for one that also holds the draw; if none does, the node is marked. The
// reduction is four plies and a quarter of the depth; behind a losing pawn
// move as the holding move, one ply only.
constexpr Depth LoneHoldingDepth = 8 * OnePly;
constexpr Depth loneHoldingDepth(Depth depth) { return depth - depth / 4 - 4 * OnePly; }
// A move of a piece that the opponent's last mover attacks while worth this
// much more than that mover is a forced answer, not a second holding move.
constexpr Value LoneHoldingAttackerGap = 600;

// --- The move loop ---

// The singular extension tests the transposition move from these depths,
// when its entry is at most SingularEntryLag shallower than the node.
constexpr Depth SingularDepthPv = 6 * OnePly;
constexpr Depth SingularDepthNonPv = 8 * OnePly;
constexpr Depth SingularEntryLag = 3 * OnePly;
// The other moves are searched at half depth against the entry's value less
// the depth; the move is singular when all fail low. When the move that
// beats the bound is elsewhere on the board (neither square shared) and
// much material is left, the move loses half a ply instead: there is more
// than one good plan.
constexpr Depth singularSearchDepth(Depth depth) { return depth / 2; }
constexpr Value singularMargin(Depth depth) { return depth; }
constexpr Depth SingularAlternativeExtension = -OnePly / 2;
// Far short (by DoubleExtensionMargin) at a non-PV node: two plies, at most
// DoubleExtensionsMost times on a path. When the other moves hold and the
// entry's value beats beta, the move is not singular and another move may
// cut as well: it loses a ply.
constexpr Value DoubleExtensionMargin = 40;
constexpr int DoubleExtensionsMost = 6;

// A king walking into a new zone in the endgame extends a PV move by a ply,
// another by half a ply.
constexpr Depth KingWalkExtensionPv = OnePly;
constexpr Depth KingWalkExtension = OnePly / 2;

// A safe check extends by a ply while defending a lost-looking ending with at
// most two minor pieces' worth, a knight or more behind.
constexpr Value LostEndingDefence = 1672;

// Exchange pruning up to SeePruneMaxDepth: a quiet move is pruned when its
// exchange loses more than SeeQuietMargin times the depth in plies squared,
// a capture when it loses more than SeeCaptureMargin times the depth. The
// quadratic margin lets a quiet sacrifice live a few plies from the leaves
// but prunes hanging pieces near them; a losing capture is a rarer resource.
constexpr Depth SeePruneMaxDepth = 8 * OnePly;
constexpr Value SeeQuietMargin = 33;
constexpr Value SeeCaptureMargin = 198;
constexpr Value seeQuietThreshold(Depth depth) {
  return -SeeQuietMargin * depth * depth / (OnePly * OnePly);
}
constexpr Value seeCaptureThreshold(Depth depth) { return -SeeCaptureMargin * depth / OnePly; }

// Late-move reduction starts at LmrMinDepth. A move the table reduces is
// reduced a ply less for every LmrHistoryPerPly of its combined history
// (main and both continuations) and a ply more for as much below zero, by
// LmrHistoryMaxChange at most either way, and by LmrNotImproving more where
// the static value is no better than two plies before: such a node's late
// moves rarely turn it round.
constexpr Depth LmrMinDepth = 3 * OnePly;
constexpr int LmrHistoryPerPly = 8192;
constexpr Depth LmrHistoryMaxChange = 2 * OnePly;
constexpr Depth LmrNotImproving = OnePly;

// Futility pruning of quiet moves stops at FutilityMaxDepth and move-count
// pruning at MoveCountMaxDepth: deeper, a wrong prune costs too much.
constexpr Depth FutilityMaxDepth = 7 * OnePly;
constexpr Depth MoveCountMaxDepth = 16 * OnePly;

// The tables behind both, and behind late-move reductions (initSearchTables).
// With x = ln(depth in plies) * ln(move number), a PV move is reduced by
// x / LmrPvDivisor plies and a NonPV move by LmrNonPvBase + x / LmrNonPvDivisor,
// in whole half plies and only from one ply on. The futility margin is
// FutilityStep for every doubling of depth squared, plus FutilityBase, less
// FutilityPerMove for each move tried; quiet moves are pruned after
// MoveCountBase + MoveCountPerDepthSquared * depth squared moves.
constexpr double LmrPvDivisor = 3.0;
constexpr double LmrNonPvBase = 0.33;
constexpr double LmrNonPvDivisor = 2.25;
constexpr int FutilityStep = 112;
constexpr int FutilityBase = 45;
constexpr int FutilityPerMove = 8;
constexpr double MoveCountBase = 3.001;
constexpr double MoveCountPerDepthSquared = 0.25;

// The histories' bonus for a move that cut off (and malus, negated, for the
// moves of its kind tried before it): growing with the square of the depth,
// as the subtree it settled does, up to a cap that keeps one deep cutoff
// from outweighing many shallow ones (the entries saturate at HistoryMax).
constexpr int HistoryBonusCap = 1600;
constexpr int historyBonus(Depth depth) {
  const int b = 8 * depth * depth + 32 * depth;
  return b < HistoryBonusCap ? b : HistoryBonusCap;
}

// --- The quiescence search ---

// Delta pruning: a capture whose victim cannot lift the static value, its
// margin and QsDeltaMargin to beta is skipped.
constexpr Value QsDeltaMargin = 128;
// A quiet check of the first level is tried, threatening nothing, only when
// the static value is within this of beta.
constexpr Value QsCheckMargin = 33;

// --- Iterative deepening and the decision to stop ---

// From PersistentIteration on, a root score of at least LargeScore that has
// moved more than ScoreDrift away from iteration PersistentReference's is
// the persistent score; from StableIteration on, one that moved less over
// the last StableSpan iterations is the stable score.
constexpr Value ScoreDrift = 16;
constexpr int PersistentIteration = 26;
constexpr int PersistentReference = 20;
constexpr int StableIteration = 36;
constexpr int StableSpan = 10;

// Aspiration windows from iteration AspirationIteration on: their half-width
// is the last change of the root score and half the change before, kept
// within these bounds and rounded up to a multiple of AspirationStep.
// Narrower windows search less and fail more often.
constexpr int AspirationIteration = 5;
constexpr Value AspirationMinDelta = 16;
constexpr Value AspirationMaxDelta = 24;
constexpr Value AspirationStep = 8;
// A failed window widens on that side by the half-width, which grows by half
// after every fail: a few fails reach any value without many re-searches.
constexpr Value widenedAspirationDelta(Value delta) { return delta + delta / 2; }

// With a single legal move the search ends after iteration OnlyMoveIteration,
// late enough to have a move to ponder on.
constexpr int OnlyMoveIteration = 6;
// After iteration MateStopIteration, a mate score at two iterations in a row,
// the later one shorter, stops the search: deeper iterations rarely find a
// shorter mate still.
constexpr int MateStopIteration = 4;

// The main worker looks at the clock every PollPeriod of its nodes, more often on a short clock or a fixed move time (about every
// millisecond at this engine's speed), and never past a node limit: polls
// cost time, and a late one overruns the clock.
constexpr int32_t PollPeriod = 30000;
constexpr int32_t ShortClockMs = 1000;
constexpr int32_t ShortClockPollPeriod = 1000;
constexpr int32_t MediumClockMs = 5000;
constexpr int32_t MediumClockPollPeriod = 5000;
constexpr int32_t MoveTimePollPeriod = 256;

// A root move worth exactly the draw leaves alpha one below it (single-line
// mode), so that the later moves are searched for a draw or better, not for
// better than a draw: a second drawing move is searched with the full window
// (the stable sort keeps the first one first), and the null windows below
// put beta at the draw score at the root side's own nodes, where the node
// search's rules for a side that must hold the draw apply.
constexpr Value rootAlphaAfter(Value v) { return v == ValueDraw ? ValueDraw - 1 : v; }

// "info currmove" lines appear after this many milliseconds of a search.
constexpr int CurrmoveDelayMs = 3000;

// Helpers with an odd number from 3 on search every iteration one ply
// deeper than the others: they fill the table ahead of the rest instead of
// all searching the same tree at the same depth. The first helper keeps the
// main worker's depth: alone beside it, it brought the main worker to depth
// 16 on the bench positions about a tenth sooner that way than a ply ahead.
constexpr int helperDepthOffset(int threadId) { return threadId >= 3 ? threadId & 1 : 0; }

// Reduced strength ("UCI_LimitStrength" and "UCI_Elo", or "Skill Level"
// below MaxSkillLevel). A weakened search runs on an internal strength step
// from 0 to TopStrengthStep, which the calibrated table in strength.cpp
// maps onto Elo. At step s the search is cut at TopStrengthNodes *
// 2^(s - TopStrengthStep) nodes, searches StrengthLines lines at least, and
// draws its move by a softmax over their scores with the temperature
// StrengthTemperature * StrengthCooling^s (Value units); a line further
// than StrengthMargin - s * StrengthMarginPerStep below the best is never
// drawn. Before a draw the random sequence skips up to StrengthClockSteps - 1
// steps, taken from the clock, so games differ.
constexpr int MaxSkillLevel = 20;
constexpr int TopStrengthStep = 12;
constexpr int64_t TopStrengthNodes = 524288;
constexpr int StrengthLines = 4;
constexpr double StrengthTemperature = 240;
constexpr double StrengthCooling = 0.75;
constexpr Value StrengthMargin = 594;
constexpr Value StrengthMarginPerStep = 45;
constexpr int StrengthClockSteps = 50;
// Those nodes take milliseconds, and an answer that quick feels mechanical
// to a player: under a clock a weakened level holds its "bestmove" back
// until StrengthTimeShare of the optimum a full-strength search plans for
// the move has passed. A quarter, so that the clock the steps were measured
// at does not come to cut their searches: where the nodes take less than
// an increment, a clock spent that way falls only while the optimum is
// above four increments, at 10 s + 0.1 s 400 ms, over the 240 ms of a
// game's first move; the top steps' nodes mostly take longer than the hold.
constexpr double StrengthTimeShare = 0.25;

// --- The time budget (time.cpp) ---

// Without "movestogo" the clock is shared over SuddenDeathMoves moves at the
// start, one fewer every SuddenDeathShrinkPlies plies, never fewer than
// SuddenDeathLeastMoves: games go on long, and a game already long has
// fewer moves left but may still go on. With "movestogo" those moves share
// it, at most TimeHorizonMoves of them.
constexpr int SuddenDeathMoves = 50;
constexpr int SuddenDeathLeastMoves = 20;
constexpr int SuddenDeathShrinkPlies = 4;
constexpr int TimeHorizonMoves = 50;
// The later moves' increments count for IncrementWeight of themselves: a
// clock planned on all of them drains to a few increments and the game is
// played in time trouble from the middlegame on.
constexpr double IncrementWeight = 0.75;
// The emergency reserve held back for later moves ("Emergency Base Time" and
// "Emergency Move Time") is never more than this share of the clock: on a
// short clock it would be most of the time there is.
constexpr double ReserveClockShare = 0.1;
// With "movestogo" the last move before the control would otherwise get all
// but that tenth of what is left, a few tens of milliseconds at 10 moves in
// 5 s. The clock keeps ControlReserveShare of the time a move had when the
// period began (its clock over its moves), and LaterMoveReserveShare more
// for each further move to go: no move may spend what the later ones keep,
// so the last one leaves that share however the moves before it ran to
// their maximum (at short clocks they mostly do), and the rest carries over
// to the next period.
constexpr double ControlReserveShare = 0.5;
constexpr double LaterMoveReserveShare = 0.15;
// The maximum, the hard stop of a troubled search, is MaxOverOptimum times
// the optimum, and never more than a MaxClockDivisor-th of the clock (or of
// the clock shared by fewer moves to go).
constexpr double MaxOverOptimum = 4;
constexpr int MaxClockDivisor = 4;
// Pondering thinks on the opponent's time too, so the optimum grows by a
// quarter (1 / PonderTimeDivisor).
constexpr int PonderTimeDivisor = 4;
// The answer must reach the interface before the flag falls: a plan never
// reaches closer to the end of the clock than this, nor past half of it.
constexpr int32_t FlagMarginMs = 30;

// The stop after an iteration (stopScale). An iteration takes about as long
// as all before it, so the search stops once the time passed reaches
// StopShare of the optimum, times the factors below, and ends on average
// near the optimum itself.
constexpr double StopShare = 0.8;
// Each recent best-move change (the earlier iterations' counted half per
// iteration since) adds ChangeWeight, up to ChangeMost changes.
constexpr double ChangeWeight = 0.45;
constexpr double ChangeMost = 4;
// A root score that falls by FallUnit below the earlier iterations' adds
// FallMost; smaller falls add their share of it.
constexpr Value FallUnit = 100;
constexpr double FallMost = 0.6;
// The best move's share of the root's nodes: at NodeShareEven, as usual for
// a best move searched first with the whole window and the rest refuted by
// null windows, the factor is 1; each point of share above it takes
// NodeShareWeight off, each point below adds it.
constexpr double NodeShareEven = 0.85;
constexpr double NodeShareWeight = 1.5;
// A best move that has stayed best StableIterations iterations in a row
// needs StableFactor of the time, StableFactorLong after StableIterationsLong.
constexpr int StableIterations = 4;
constexpr double StableFactor = 0.85;
constexpr int StableIterationsLong = 8;
constexpr double StableFactorLong = 0.75;
// The product of all is kept within these bounds.
constexpr double StopScaleLeast = 0.2;
constexpr double StopScaleMost = 3;

// Correction history. Entries hold a value difference in CorrectionGrain-ths
// of a unit, at most CorrectionMax (64 units) either way: a structure the
// evaluation misjudges by more is left to the search. A search moves its
// entry by weight / CorrectionWeightScale of the way, the weight growing
// with depth by one a ply up to CorrectionMaxWeight: a deep result says more
// than a shallow one, but no single search overrides the rest.
constexpr int CorrectionGrain = 256;
constexpr int CorrectionMax = 64 * CorrectionGrain;
constexpr int CorrectionWeightScale = 256;
constexpr int CorrectionMaxWeight = 16;
