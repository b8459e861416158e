// Training records from PGN games whose move comments carry the engines'
// scores, as tournament managers write them: "{+0.31/12 0.105s, ...}",
// "{-M5/20 ...}" (mate in 5 against the mover), "{book}" (no score).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datagen/pgn_reader.h"
#include "datagen/training_record.h"

struct CommentScore {
  bool mate = false;
  int value = 0;  // centipawns from the mover's side, or moves to mate (negative: mated)
};

// The score a move comment starts with; none for a comment without one.
std::optional<CommentScore> commentScore(const std::string& comment);

// The records of one game: the positions before each move with a score
// that is no mate, not in check, and whose move is neither a capture nor a
// promotion, with the result of the Result tag. False, with `problem` set
// and no records, for a game without a result, with a start position the
// board code refuses, or with a move that does not read.
bool pgnGameRecords(const PgnGame& game, std::vector<TrainingRecord>& records, std::string& problem);

struct PgnConversionSummary {
  int games = 0;    // converted
  int skipped = 0;  // for a problem `print` was told of
  int64_t positions = 0;
  bool error = false;  // a file that could not be read or written
  std::string text() const;
};

// Converts the games of every file, appending each game's records to
// `outPath`.
PgnConversionSummary convertPgnFiles(const std::vector<std::string>& paths, const std::string& outPath,
                                     const std::function<void(const std::string&)>& print);
