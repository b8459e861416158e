// Plays one game between two engines under a clock, judging every move.
#pragma once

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

struct GameSetup {
  int number = 0;   // from 0
  int opening = 0;  // line of the openings list, from 0
  std::string fen;
  int whiteEngine = 0;  // 0 or 1
};

struct GameRecord {
  GameSetup setup;
  GameResult result = GameResult::Draw;
  GameEnd end = GameEnd::None;
  int plies = 0;
  std::vector<std::string> moves;  // coordinate notation
  std::optional<Failure> failure;
  int failedEngine = -1;
  TimeUsage usage[2];  // by engine

  // Points of engine e: 1, 0.5 or 0.
  double points(int e) const;
};

// Engines not running are started first. An engine that failed is left
// stopped, to be started again for the next game.
GameRecord playGame(const GameSetup& setup, UciEngine* engines[2], const GameRules& rules);
