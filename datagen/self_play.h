// One self-play game of the engine against itself at a fixed node count a
// move, and the training records of its positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datagen/start_positions.h"
#include "datagen/training_record.h"
#include "match/chess_game.h"
#include "match/uci_engine.h"

// When a game is decided before the rules end it. Scores are the
// engine's, from White's point of view; a mate score counts as beyond any
// bound.
struct Adjudication {
  int winScore = 1000;  // this far ahead ...
  int winPlies = 6;     // ... for this many plies in a row wins
  int drawAfterPly = 80;
  int drawScore = 10;  // within this of 0 ...
  int drawPlies = 10;  // ... for this many plies in a row, after drawAfterPly, draws
  int maxPlies = 400;  // then a draw
};

struct SelfPlayRules {
  int nodes = 5000;
  // When above 0, "go softnodes softNodes nodes nodes": no new iteration past
  // softNodes, `nodes` the hard limit.
  int softNodes = 0;
  int moveLimitMs = 10000;  // a move taking longer is a hang
  Adjudication adjudication;
};

struct SelfPlayGame {
  RecordResult result = Drawn;
  GameEnd end = GameEnd::None;
  int plies = 0;
  std::vector<TrainingRecord> records;  // with the game's result
  std::optional<Failure> failure;       // then no result and no records
};

// Plays the game on `engine`, started when it is not running. After a
// failure the engine is left stopped.
SelfPlayGame playSelfPlayGame(UciEngine& engine, const GameStart& start, const SelfPlayRules& rules);
