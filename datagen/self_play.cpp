/*
 * Plays one game by asking the same engine for a move at every ply, and gathers a training record
 * from each quiet position that has a plain score. ChessGame decides whether a move is legal and
 * when the rules end the game; the scores feed three counters of plies in a row that can end it
 * sooner. The result is known only at the end, so it is put into the records last, and a failure
 * discards them all.
 */
#include "datagen/self_play.h"

#include <cstdlib>
#include <sstream>

namespace {

// Also the largest --win-score the command line takes, so a mate score counts towards a win under
// every setting it allows.
constexpr int MateScore = 100000;  // above every centipawn score

int fullmoveOf(const std::string& fen) {
  std::istringstream in(fen);
  std::string field;
  for (int i = 0; i < 6 && in >> field; ++i) {
  }
  int n = std::atoi(field.c_str());
  // A four-field line ends on the en passant field, such as - or e3, which atoi reads as 0: the
  // count then starts at 1.
  return n > 0 ? n : 1;
}

// The record's castling bits name no rook: read back, each right castles
// with the outermost rook on its side. In Chess960 another rook can come to
// stand beyond the castling one (the other rook, or a promoted one); such a
// position would read back castling with the wrong rook and is not kept.
bool castlingReadsBack(const Position& pos, const TrainingRecord& r) {
  if (!pos.chess960() || !pos.castling()) return true;
  Position back;
  if (!recordPosition(r, back) || back.castling() != pos.castling()) return false;
  for (Color c : {White, Black})
    for (bool kingSide : {true, false}) {
      CastlingRights right = kingSide ? shortRight(c) : longRight(c);
      if ((pos.castling() & right) && back.castlingRookSquare(c, kingSide) != pos.castlingRookSquare(c, kingSide))
        return false;
    }
  return true;
}

}  // namespace

SelfPlayGame playSelfPlayGame(UciEngine& engine, const GameStart& start, const SelfPlayRules& rules) {
  SelfPlayGame out;
  auto fail = [&](Failure f) {
    out.failure = std::move(f);
    out.records.clear();
    return out;
  };
  if (!engine.running()) {
    if (auto f = engine.start()) return fail(*f);
  }
  if (auto f = engine.newGame(start.chess960)) return fail(*f);

  ChessGame game;
  if (!game.start(start.fen, start.chess960)) return fail(engine.failure(FailureKind::Start, "not a position: " + start.fen));
  // The move number the board does not keep.
  int fullmove = fullmoveOf(start.fen);
  auto play = [&](Move m) {
    // Tested before the move is played, since that changes the side to move.
    if (game.sideToMove() == Black) ++fullmove;
    game.play(m);
  };
  for (Move m : start.randomPlies) play(m);

  const Adjudication& adj = rules.adjudication;
  const std::string goCommand =
      (rules.softNodes > 0 ? "go softnodes " + std::to_string(rules.softNodes) + " " : "go ") +
      "nodes " + std::to_string(rules.nodes);
  int whiteAhead = 0, blackAhead = 0, level = 0;
  for (;;) {
    GameEnd end = game.outcome();
    if (end != GameEnd::None) {
      out.end = end;
      // The side to move at checkmate is the one mated, so White to move means Black won.
      out.result = end != GameEnd::Checkmate ? Drawn : game.sideToMove() == White ? BlackWon : WhiteWon;
      break;
    }
    if (game.plies() >= adj.maxPlies) {
      out.end = GameEnd::Adjudication;
      out.result = Drawn;
      break;
    }
    int64_t readyMs = 0, elapsedMs = 0;
    if (auto f = engine.setPosition(game.positionCommand(), readyMs)) return fail(*f);
    std::string text;
    if (auto f = engine.go(goCommand, rules.moveLimitMs, text, elapsedMs)) return fail(*f);
    Move m = game.legalMove(text);
    if (m == NoMove) {
      Failure f = engine.failure(FailureKind::IllegalMove, "\"" + text + "\" is not legal");
      engine.stop(true);
      return fail(f);
    }

    const SearchReport& report = engine.lastSearch();
    const Position& pos = game.position();
    int sign = pos.sideToMove() == White ? 1 : -1;
    // The engine scores for the side to move: 150 with Black to move becomes -150, and a mate that
    // Black gives becomes -100000.
    int whiteScore = !report.hasScore ? 0
                     : report.mate    ? sign * (report.value > 0 ? MateScore : -MateScore)
                                      : sign * report.value;
    if (report.hasScore && !report.mate && !pos.inCheck() && !pos.isCaptureOrPromotion(m)) {
      TrainingRecord record = makeRecord(pos, fullmove, whiteScore, Drawn);
      if (castlingReadsBack(pos, record)) out.records.push_back(record);
    }

    if (report.hasScore) {
      // With the default 1000 and 6, six searches in a row, three by each side, must see White
      // 1000 ahead; one at 990 starts the count again.
      whiteAhead = whiteScore >= adj.winScore ? whiteAhead + 1 : 0;
      blackAhead = whiteScore <= -adj.winScore ? blackAhead + 1 : 0;
      level = game.plies() >= adj.drawAfterPly && std::abs(whiteScore) <= adj.drawScore ? level + 1 : 0;
    } else {
      whiteAhead = blackAhead = level = 0;
    }
    play(m);
    // An end by the rules goes first: if this move mates, the loop comes round and takes the
    // result from the board.
    if (game.outcome() == GameEnd::None &&
        (whiteAhead >= adj.winPlies || blackAhead >= adj.winPlies || level >= adj.drawPlies)) {
      out.end = GameEnd::Adjudication;
      out.result = whiteAhead >= adj.winPlies ? WhiteWon : blackAhead >= adj.winPlies ? BlackWon : Drawn;
      break;
    }
  }
  out.plies = game.plies();
  for (TrainingRecord& r : out.records) r.result = out.result;
  return out;
}
