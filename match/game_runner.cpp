/*
 * Runs a game as a loop: judge the position, send it to the engine to move, time its answer, check
 * the move, then play it. The first fault by either engine ends the game as that engine's loss,
 * and the record is filled in along the way. The helpers above the loop add up times and points
 * and word the limits.
 */
#include "match/game_runner.h"

#include <algorithm>

namespace {

// Coordinate notation: two squares and an optional promotion letter.
bool looksLikeMove(const std::string& text) {
  auto square = [&](size_t i) {
    return text[i] >= 'a' && text[i] <= 'h' && text[i + 1] >= '1' && text[i + 1] <= '8';
  };
  // The length is checked before the squares are read, since square(2) looks at text[3].
  if (text.size() != 4 && text.size() != 5) return false;
  // "e7e8q" passes and "e7e8k" does not; whether the move is legal is not asked here.
  return square(0) && square(2) &&
         (text.size() == 4 || std::string("nbrq").find(text[4]) != std::string::npos);
}

}  // namespace

void TimeUsage::addMove(int64_t elapsedMs, int64_t allowedMs) {
  ++moves;
  totalMs += elapsedMs;
  longestMs = std::max(longestMs, elapsedMs);
  // 1200 ms taken of 1000 allowed gives -200.
  leastLeftMs = std::min(leastLeftMs, allowedMs - elapsedMs);
}

void TimeUsage::addReady(int64_t ms) { longestReadyMs = std::max(longestReadyMs, ms); }

void TimeUsage::merge(const TimeUsage& other) {
  moves += other.moves;
  totalMs += other.totalMs;
  longestMs = std::max(longestMs, other.longestMs);
  leastLeftMs = std::min(leastLeftMs, other.leastLeftMs);
  longestReadyMs = std::max(longestReadyMs, other.longestReadyMs);
}

double GameRecord::points(int e) const {
  if (result == GameResult::Draw) return 0.5;
  bool whiteWon = result == GameResult::WhiteWins;
  // True when e had White and White won, or e had Black and White lost.
  return (e == setup.whiteEngine) == whiteWon ? 1.0 : 0.0;
}

int64_t GameRules::nodeMoveLimitMs(int engine) const {
  // 1,000,000 nodes give 10000 + 10000 = 20000 ms.
  return nodeTimeLimitMs ? nodeTimeLimitMs : 10000 + nodes[engine] / 100;
}

std::string GameRules::limitText(int engine) const {
  return nodes[engine] ? "nodes " + std::to_string(nodes[engine]) : timeControl.text();
}

std::string GameRules::limitText() const {
  if (limitText(0) == limitText(1)) return limitText(0);
  return "engine1 " + limitText(0) + ", engine2 " + limitText(1);
}

GameRecord playGame(const GameSetup& setup, UciEngine* engines[2], const GameRules& rules) {
  GameRecord record;
  record.setup = setup;
  ChessGame game;
  game.start(setup.fen, setup.chess960);
  GameClock clock(rules.timeControl);
  auto engineOf = [&](Color c) { return c == White ? setup.whiteEngine : 1 - setup.whiteEngine; };

  // Ends the game as lost by engine e.
  auto fail = [&](int e, Failure f) {
    // The limit is that of the engine at fault, as the two may play under different ones.
    f.timeControl = rules.limitText(e);
    record.failure = std::move(f);
    record.failedEngine = e;
    record.end = GameEnd::Failure;
    record.result = e == setup.whiteEngine ? GameResult::BlackWins : GameResult::WhiteWins;
    engines[e]->stop(true);
  };

  // Stops at the first engine that fails, and the recorded failure then keeps the game loop from
  // starting.
  for (int e : {0, 1}) {
    std::optional<Failure> f;
    if (!engines[e]->running()) f = engines[e]->start();
    if (!f) f = engines[e]->newGame(setup.chess960);
    if (f) {
      fail(e, *f);
      break;
    }
  }

  while (!record.failure) {
    // The result stays at its default of a draw, so readers must look at `abandoned` before
    // counting points.
    if (rules.abandon && rules.abandon->load()) {
      record.abandoned = true;
      break;
    }
    // Only checkmate sets a winner; the other ends keep the record's default draw.
    if (GameEnd end = game.outcome(); end != GameEnd::None) {
      record.end = end;
      if (end == GameEnd::Checkmate)
        record.result = game.sideToMove() == White ? GameResult::BlackWins : GameResult::WhiteWins;
      break;
    }
    // Comes after the rules' own ends, so a mate on the last permitted ply still counts.
    if (game.plies() >= rules.maxPlies) {
      record.end = GameEnd::Adjudication;
      break;
    }
    Color us = game.sideToMove();
    int e = engineOf(us);
    UciEngine& engine = *engines[e];
    int64_t readyMs = 0;
    if (auto f = engine.setPosition(game.positionCommand(), readyMs)) {
      fail(e, *f);
      break;
    }
    record.usage[e].addReady(readyMs);

    bool byNodes = rules.nodes[e] != 0;
    int64_t allowedMs = byNodes ? rules.nodeMoveLimitMs(e) : clock.allowedMs(us);
    std::string go = byNodes ? "go nodes " + std::to_string(rules.nodes[e]) : clock.goCommand(us);
    std::string text;
    int64_t elapsedMs = 0;
    if (auto f = engine.go(go, allowedMs, text, elapsedMs)) {
      fail(e, *f);
      break;
    }
    // Counted before the move is judged, so a move that loses the game is in the usage too.
    record.usage[e].addMove(elapsedMs, allowedMs);
    Move m = game.legalMove(text);
    // "e2e5" from the opening array is an illegal move, while "0000" is unreadable.
    if (m == NoMove) {
      bool readable = looksLikeMove(text);
      fail(e, engine.failure(readable ? FailureKind::IllegalMove : FailureKind::UnreadableMove,
                             "\"" + text + "\"" + (readable ? " is not legal here" : " is not a move")));
      break;
    }
    // Read before the charge, so the failure text gives the time the engine had when it began the
    // move.
    int64_t clockMs = clock.remainingMs(us);
    // A move limited by nodes is not charged to the clock.
    if (!byNodes && !clock.charge(us, elapsedMs)) {
      fail(e, engine.failure(FailureKind::TimeLoss, "took " + std::to_string(elapsedMs) + " ms with " +
                                                        std::to_string(clockMs) + " ms on the clock"));
      break;
    }
    // With 100 ms allowed and a margin of 5, 105 ms passes this test and 106 loses.
    if (!byNodes && rules.timeControl.fixedMoveTime() && elapsedMs > allowedMs + rules.moveTimeMarginMs) {
      fail(e, engine.failure(FailureKind::TimeLoss,
                             "took " + std::to_string(elapsedMs) + " ms for a move time of " +
                                 std::to_string(allowedMs) + " ms (margin " +
                                 std::to_string(rules.moveTimeMarginMs) + " ms)"));
      break;
    }
    // Added only once the move has passed every check, which keeps one note for each move played.
    record.notes.push_back({engine.lastSearch(), elapsedMs});
    game.play(m);
  }
  // Every way out of the loop comes here, so a failed or abandoned game keeps the moves played so
  // far.
  record.plies = game.plies();
  record.moves = game.moveTexts();
  return record;
}
