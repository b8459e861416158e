// The options a search works with, as typed values. The command loop reads
// them from the UCI option table when a search starts (readSearchOptions);
// nothing below the shell looks an option up by its name.
#pragma once

#include <string>

#include "book/book.h"
#include "eval/weights.h"
#include "search/strength.h"
#include "search/time.h"

// The defaults are those of the UCI options on a machine with one processor.
struct SearchOptions {
  int hash = 32;              // "Hash", in megabytes
  int multiPV = 1;            // "MultiPV": lines printed
  int skillLevel = 20;        // "Skill Level"; below 20 a weaker move is chosen
  bool useSearchLog = false;  // "Use Search Log"
  std::string searchLogFilename = "SearchLog.txt";  // "Search Log Filename"
  bool useNnue = true;        // "Use NNUE"; the net itself is the searcher's ("EvalFile")
  bool showWdl = false;       // "UCI_ShowWDL": win/draw/loss chances beside every score
  bool limitStrength = false; // "UCI_LimitStrength": play at "UCI_Elo"
  int elo = MinStrengthElo;   // "UCI_Elo"
  int threads = 1;            // "Threads", 1..MaxThreads
  TimeOptions time;
  EvalOptions eval;
  BookOptions book;

  bool operator==(const SearchOptions&) const = default;
};
