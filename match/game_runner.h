// Plays one game between two engines under a clock, judging every move.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/chess_game.h"
#include "match/time_control.h"
#include "match/uci_engine.h"

struct GameRules {
  TimeControl timeControl;
  int maxPlies = 600;           // then the game is adjudicated a draw
  int moveTimeMarginMs = 5;     // a fixed-time move may take this much longer
  // By engine: when non-zero, every move of that engine is "go nodes N"
  // instead of the clock, and may take up to nodeMoveLimitMs of wall time
  // (then the hang margin) before the engine counts as hung.
  int64_t nodes[2] = {0, 0};
  int64_t nodeTimeLimitMs = 0;  // 0: 10 s and 1 ms more for every 100 nodes
  // When set, the game is given up before its next move.
  const std::atomic<bool>* abandon = nullptr;

  int64_t nodeMoveLimitMs(int engine) const;
  // What limits engine e's moves: "nodes 1000", or the clock's text.
  std::string limitText(int engine) const;
  // Both engines' limits: one text when they are alike, else
  // "engine1 nodes 1000, engine2 10+0.1".
  std::string limitText() const;
};

// How long one engine's moves took.
struct TimeUsage {
  int moves = 0;
  int64_t totalMs = 0;
  int64_t longestMs = 0;
  // The least of (time allowed - time taken) over the moves: the clock
  // left, or the fixed move time minus the time taken; negative when over.
  int64_t leastLeftMs = INT64_MAX;
  int64_t longestReadyMs = 0;  // the longest wait for "readyok" before a "go"

  void addMove(int64_t elapsedMs, int64_t allowedMs);
  void addReady(int64_t ms);
  void merge(const TimeUsage& other);
};

enum class GameResult { WhiteWins, Draw, BlackWins };

// What the engine said of a move it played, for the PGN's move comments.
struct MoveNote {
  SearchReport search;
  int64_t elapsedMs = 0;
};

struct GameSetup {
  int number = 0;   // from 0
  int opening = 0;  // line of the openings list, from 0
  std::string fen;
  bool chess960 = false;  // the FEN and the moves read as Chess960's
  int whiteEngine = 0;    // 0 or 1
};

struct GameRecord {
  GameSetup setup;
  GameResult result = GameResult::Draw;
  GameEnd end = GameEnd::None;
  int plies = 0;
  std::vector<std::string> moves;  // coordinate notation
  std::vector<MoveNote> notes;     // one for each move
  std::optional<Failure> failure;
  int failedEngine = -1;
  TimeUsage usage[2];  // by engine
  bool abandoned = false;  // given up at GameRules::abandon: no result

  // Points of engine e: 1, 0.5 or 0.
  double points(int e) const;
};

// Engines not running are started first. An engine that failed is left
// stopped, to be started again for the next game.
GameRecord playGame(const GameSetup& setup, UciEngine* engines[2], const GameRules& rules);
