/*
 * Turns the argument list into a DatagenSettings by walking it once, left to right, range-checking
 * each number and writing it over the default already there. Arguments come as pairs of option and
 * value, save for the help flags and --from-pgn, which end the walk. Rules that tie two options
 * together are checked after it, so the order of those options does not matter. The first error
 * stops the parse and leaves the settings partly filled.
 */
#include "datagen/datagen_settings.h"

#include <cstdlib>

namespace {

// Takes a decimal number from `low` to `high`, both included, and writes `out` only on success.
// Empty text is refused first, because strtoll would read it as 0 with nothing left over.
bool readInt(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // Anything after the digits fails: 12x stops at x. A number too big for long long comes back as
  // the largest or smallest one, which lies outside every range asked for here.
  if (*end || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// The defaults in this text are typed by hand. The values themselves sit in the settings structs
// and in main (Threads, Hash, engine path, openings), so a change there needs one here.
std::string datagenUsage() {
  return R"(Usage: kestrun_datagen --out FILE [options]
       kestrun_datagen --out FILE --from-pgn FILE...
Plays self-play games of the engine at a fixed node count a move and
appends a 32-byte training record for each usable position (not in check,
no mate score, best move neither capture nor promotion) to FILE. With
--from-pgn, converts the games of PGN files instead, with the scores of
their move comments.
  --engine CMD            engine command (default: the kestrun binary beside this program)
  --option NAME=VALUE     UCI option for the engine (default Threads=1 Hash=16), repeatable
  --nodes N               "go nodes N" for every move (default 5000)
  --soft-nodes N          "go softnodes N nodes H" instead: the search ends at the first
                          iteration past N nodes, H the hard limit (--nodes if given,
                          else 8 N)
  --games N               number of games (default 100)
  --concurrency N         games at a time, an engine process each (default 1)
  --seed S                draws the starts: the same seed gives the same games (default 1)
  --openings FILE         FEN or EPD lines, the first four fields read (default: the
                          match driver's openings); "none": the start position only
  --chess960-share F      share of the games from a Chess960 start (default 0)
  --double-chess960-share F
                          share from a double-Chess960 start, each side's back rank
                          drawn on its own (default 0)
  --chess960-plies A-B    random plies after either, A to B (default 4-8)
  --start-share F         share of the other games from the start position when there
                          are openings (default 0.5)
  --start-plies N         random plies after the start position (default 8)
  --opening-plies A-B     random plies after an opening, A to B (default 2-4)
  --move-limit MS         a move taking longer is a hang (default 10000)
  --max-plies N           a draw after N plies (default 400)
  --win-score CP          a side this far ahead ... (default 1000)
  --win-plies N           ... for N plies in a row wins (default 6)
  --draw-after N          from ply N on, a score ... (default 80)
  --draw-score CP         ... within CP of 0 ... (default 10)
  --draw-plies N          ... for N plies in a row draws (default 10)
  --progress S            a progress line every S seconds (default 30)
  --from-pgn FILE...      convert these PGN files (the rest of the arguments)
Exit status 1 when the engine would not start (or, asked for Chess960 games,
offers no UCI_Chess960) or the output could not be written, 2 on a bad
command line.
)";
}

bool parseDatagenSettings(int argc, char* argv[], DatagenSettings& s, bool& help, std::string& error) {
  help = false;
  GeneratorSettings& g = s.generator;
  bool hardNodesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return true;
    }
    if (arg == "--from-pgn") {
      // Everything after --from-pgn is a file name, even text that looks like an option, so --out
      // has to come before it.
      s.pgnPaths.assign(argv + i + 1, argv + argc);
      if (s.pgnPaths.empty()) {
        error = "--from-pgn needs at least one file";
        return false;
      }
      break;
    }
    if (i + 1 >= argc) {
      error = "unknown option or missing value: " + arg;
      return false;
    }
    std::string value = argv[++i];
    auto bad = [&] {
      error = "bad value for " + arg + ": " + value;
      return false;
    };
    long long n = 0;
    // Changes `field` only for a value in range; the ranges passed below all fit an int, so the
    // cast loses nothing.
    auto number = [&](long long low, long long high, int& field) {
      if (!readInt(value, low, high, n)) return false;
      field = static_cast<int>(n);
      return true;
    };
    if (arg == "--engine") {
      g.engine.command = value;
    } else if (arg == "--option") {
      size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return bad();
      std::string name = value.substr(0, eq);
      // Drops an earlier setting of the same name: over main's Threads=1 and Hash=16, --option
      // Hash=64 leaves one Hash, not two.
      std::erase_if(g.engine.options, [&](const auto& o) { return o.first == name; });
      g.engine.options.emplace_back(name, value.substr(eq + 1));
    } else if (arg == "--nodes") {
      if (!number(1, 1000000000, g.rules.nodes)) return bad();
      // Remembered because after the loop a given --nodes 5000 could not be told from the default.
      hardNodesGiven = true;
    } else if (arg == "--soft-nodes") {
      if (!number(1, 100000000, g.rules.softNodes)) return bad();
    } else if (arg == "--games") {
      if (!number(1, 1000000000, g.games)) return bad();
    } else if (arg == "--concurrency") {
      if (!number(1, 1024, g.concurrency)) return bad();
    } else if (arg == "--seed") {
      char* end = nullptr;
      // Read apart from readInt because a seed may use all of uint64_t, beyond the reach of long
      // long.
      g.seed = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end) return bad();
    } else if (arg == "--openings") {
      s.openingsPath = value == "none" ? "" : value;
    } else if (arg == "--start-share" || arg == "--chess960-share" || arg == "--double-chess960-share") {
      char* end = nullptr;
      double f = std::strtod(value.c_str(), &end);
      // strtod also reads nan, and every comparison with that is false; as a negated range the
      // test refuses it.
      if (value.empty() || *end || !(f >= 0 && f <= 1)) return bad();
      (arg == "--start-share"      ? g.starts.startPositionShare
       : arg == "--chess960-share" ? g.starts.chess960Share
                                   : g.starts.doubleChess960Share) = f;
    } else if (arg == "--start-plies") {
      if (!number(0, 100, g.starts.startPositionPlies)) return bad();
    } else if (arg == "--opening-plies" || arg == "--chess960-plies") {
      size_t dash = value.find('-');
      long long a = 0, b = 0;
      // The first number is the low limit for the second: 4-8 and 4-4 pass, 8-4 fails. drawStart
      // counts max - min + 1 choices and needs at least one.
      if (dash == std::string::npos || !readInt(value.substr(0, dash), 0, 100, a) ||
          !readInt(value.substr(dash + 1), a, 100, b))
        return bad();
      bool opening = arg == "--opening-plies";
      (opening ? g.starts.openingPliesMin : g.starts.chess960PliesMin) = static_cast<int>(a);
      (opening ? g.starts.openingPliesMax : g.starts.chess960PliesMax) = static_cast<int>(b);
    } else if (arg == "--move-limit") {
      if (!number(1, 3600000, g.rules.moveLimitMs)) return bad();
    } else if (arg == "--max-plies") {
      if (!number(1, 100000, g.rules.adjudication.maxPlies)) return bad();
    } else if (arg == "--win-score") {
      if (!number(1, 100000, g.rules.adjudication.winScore)) return bad();
    } else if (arg == "--win-plies") {
      if (!number(1, 100000, g.rules.adjudication.winPlies)) return bad();
    } else if (arg == "--draw-after") {
      if (!number(0, 100000, g.rules.adjudication.drawAfterPly)) return bad();
    } else if (arg == "--draw-score") {
      if (!number(0, 100000, g.rules.adjudication.drawScore)) return bad();
    } else if (arg == "--draw-plies") {
      if (!number(1, 100000, g.rules.adjudication.drawPlies)) return bad();
    } else if (arg == "--progress") {
      if (!number(1, 86400, g.progressSeconds)) return bad();
    } else if (arg == "--out") {
      g.outPath = value;
    } else {
      error = "unknown option: " + arg;
      return false;
    }
  }
  if (g.outPath.empty()) {
    error = "no --out FILE";
    return false;
  }
  // Done after the loop so that --nodes counts wherever it stands. --soft-nodes 2000 alone gives a
  // hard limit of 16000; the largest soft limit gives 800000000, still within int.
  if (g.rules.softNodes > 0 && !hardNodesGiven) g.rules.nodes = 8 * g.rules.softNodes;
  if (g.rules.softNodes > g.rules.nodes) {
    error = "--soft-nodes above the hard limit --nodes";
    return false;
  }
  // drawStart lays the two shares side by side from 0 to 1: 0.3 and 0.2 take 0 to 0.3 and 0.3 to
  // 0.5, and the other starts get the rest. A sum above 1 would cut the second share short.
  if (g.starts.chess960Share + g.starts.doubleChess960Share > 1) {
    error = "--chess960-share and --double-chess960-share add up to more than 1";
    return false;
  }
  return true;
}
