/*
 * Turns the command line into match settings, supplies the starting positions they ask for, and
 * maps a match's result to an exit status. Arguments are read once from left to right, each value
 * being checked as it is stored; rules that involve several options wait until the loop has ended,
 * so the order of options does not matter to them. The small parsers at the top accept a text only
 * as a whole and report failure by returning false, which the argument loop turns into an error
 * message.
 */
#include "match/match_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "match/chess960_starts.h"
#include "match/openings.h"

namespace {

// The whole text must be a number: "5x" stops before the x and is refused, as are an empty text, a
// leading space or plus sign, and a value too large for T. A minus sign is refused for unsigned
// types. `out` changes only on success, so a default survives a bad value.
template <typename T>
bool parseNumber(const std::string& text, T& out, T least) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < least) return false;
  out = v;
  return true;
}

bool parseReal(const std::string& text, double& out) {
  // strtod converts nothing from an empty text but leaves `end` at the terminator, which would
  // pass the check below as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Refuses trailing characters, and also "inf", "nan" and numbers that overflow, which strtod
  // itself accepts or turns into infinity.
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// "elo0=0 elo1=5 alpha=0.05 beta=0.05": elo0 and elo1 must be given.
bool parseSprt(const std::vector<std::string>& words, SprtSettings& sprt) {
  // SprtSettings has defaults for both bounds, so its values cannot show whether they were given;
  // these flags can. A key given twice keeps its last value.
  bool elo0 = false, elo1 = false;
  for (const std::string& w : words) {
    size_t eq = w.find('=');
    if (eq == std::string::npos) return false;
    std::string key = w.substr(0, eq);
    double v = 0;
    if (!parseReal(w.substr(eq + 1), v)) return false;
    if (key == "elo0") {
      sprt.elo0 = v;
      elo0 = true;
    } else if (key == "elo1") {
      sprt.elo1 = v;
      elo1 = true;
    } else if (key == "alpha") {
      sprt.alpha = v;
    } else if (key == "beta") {
      sprt.beta = v;
    } else {
      return false;
    }
  }
  // Beyond a thousand Elo the hypotheses' scores round to 0 or 1.
  auto sane = [](double elo) { return std::fabs(elo) <= 1000; };
  // With both error rates below 0.5 the lower bound of the test is negative and the upper one
  // positive, so a ratio of 0 decides nothing. At 0.05 each, the bounds are log(0.05 / 0.95) =
  // -2.94 and log(0.95 / 0.05) = 2.94.
  auto probability = [](double p) { return p > 0 && p < 0.5; };
  return elo0 && elo1 && sane(sprt.elo0) && sane(sprt.elo1) && sprt.elo0 < sprt.elo1 &&
         probability(sprt.alpha) && probability(sprt.beta);
}

// A test of the beginning only, so a quoted "elo0=0 elo1=5" passes as one word too. The first
// argument that fails it ends the list after --sprt.
bool isSprtWord(const std::string& w) {
  for (const char* key : {"elo0=", "elo1=", "alpha=", "beta="})
    if (w.rfind(key, 0) == 0) return true;
  return false;
}

}  // namespace

// A failure outranks the test's decision: a match in which H1 was accepted still returns
// ExitEngineFailed if any failure was counted.
int matchExitStatus(int failures, const std::optional<SprtSettings>& sprt, SprtDecision decision) {
  if (failures) return ExitEngineFailed;
  if (!sprt) return 0;
  return decision == SprtDecision::AcceptH1 ? 0 : decision == SprtDecision::AcceptH0 ? ExitH0Accepted
                                                                                      : ExitSprtUndecided;
}

// The defaults and exit codes are plain text here, not taken from the settings or constants, so a
// change to those has to be made in this text as well.
std::string matchUsage() {
  return R"(Usage: kestrun_match [options]
Plays engine-against-engine games over UCI from a list of opening positions,
each opening twice with colours swapped, and checks every move and clock.

  --engine CMD, --engine1 CMD, --engine2 CMD
                          engine command, program and arguments (default: the
                          kestrun binary beside this program, for both)
  --option N=V, --engine1-option N=V, --engine2-option N=V
                          a UCI option for both engines or one (repeatable)
  --tc TC                 clock: 1+0.01 (seconds + increment), 40/2 (moves in
                          seconds, repeating), 40/60+0.5 (default 1+0.01)
  --movetime MS           a fixed time a move instead of a clock
  --nodes N, --engine1-nodes N, --engine2-nodes N
                          every move of both engines, or of one, is "go nodes
                          N" instead of the clock
  --node-time MS          the wall time a fixed-node move may take before the
                          hang margin (default 10 s + 1 ms per 100 nodes)
  --games N               number of games (default 2; with --sprt, the most
                          it plays, default 20000)
  --sprt elo0=E0 elo1=E1 [alpha=A] [beta=B]
                          stop when the sequential probability ratio test
                          accepts H0 (Elo E0) or H1 (Elo E1) for engine1;
                          alpha and beta default to 0.05; games in flight
                          then are abandoned and not counted
  --report-every N        a line of figures (W/D/L, pairs, Elo with its 95 %
                          interval, LOS, draws, LLR) every N games
  --openings FILE         one position a line: FEN, or EPD (its first four
                          fields; the opcodes hmvc and fmvn are read)
                          (default: the project's openings)
  --chess960 N            instead, N Chess960 starts drawn from the seed
  --double-chess960 N     and/or N double-Chess960 starts (each side's back
                          rank drawn on its own); the games are Chess960
                          games (UCI_Chess960 set), --games defaults to two
                          a start, the seed to 1
  --seed N                take the openings in an order shuffled by N
  --first-opening K       otherwise start at line K (from 1; default 1)
  --concurrency N         games at a time, each with its own engines (default 1)
  --max-plies N           adjudicate a draw after N plies (default 600)
  --hang-margin MS        wait this long past the side's time for "bestmove"
                          before the engine counts as hung (default 1000)
  --movetime-margin MS    a fixed-time move may take this much longer (default 5)
  --ready-timeout MS      wait for "readyok" before each "go" (default 1000)
  --start-timeout MS      wait for "uciok" and the first "readyok" (default 10000)
  --pgn FILE              append the games to FILE
Exit status: 1 when any engine failed (illegal move, hang, crash, no readyok,
loss on time), else with --sprt 3 when H0 was accepted and 4 when --games
ended the match undecided; 2 on a bad command line; otherwise 0 (with --sprt:
H1 accepted).
)";
}

// Writes into `s` as it goes, so after a false return `s` may hold the arguments that came before
// the bad one. When an option is repeated the later value replaces the earlier, except for engine
// options, which accumulate.
bool parseMatchSettings(int argc, char* argv[], MatchSettings& s, bool& help, std::string& error) {
  help = false;
  bool gamesGiven = false, openingsGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      // Returns at once: later arguments are not read and the checks after the loop do not run, so
      // `s` may be incomplete when `help` is set.
      help = true;
      return true;
    }
    if (arg == "--sprt") {
      // Its settings are the words that follow, or one quoted word of them.
      std::vector<std::string> words;
      // Looks one argument ahead and stops with `i` on the last word taken, so the outer loop's
      // increment moves on to the next option.
      for (; i + 1 < argc && isSprtWord(argv[i + 1]); ++i) {
        std::istringstream in(argv[i + 1]);
        for (std::string w; in >> w;) words.push_back(w);
      }
      SprtSettings sprt;
      if (!parseSprt(words, sprt)) {
        error = "bad --sprt: give elo0=E0 elo1=E1 (E0 < E1, at most 1000 apart from 0), and alpha=A "
                "beta=B between 0 and 0.5 if not 0.05";
        return false;
      }
      s.sprt = sprt;
      continue;
    }
    // Every option handled below takes a value. An unknown word at the very end also stops here,
    // before its name is compared, hence the wording of the message.
    if (i + 1 >= argc) {
      error = "unknown option or missing value: " + arg;
      return false;
    }
    std::string value = argv[++i];
    auto bad = [&] {
      error = "bad value for " + arg + ": " + value;
      return false;
    };
    // Splits at the first '=', so the value may be empty or contain further '=' signs: "A=b=c"
    // gives name "A" and value "b=c". A text without '=' or with an empty name is refused. `first`
    // and `last` are engine indices, both included.
    auto addOption = [&](int first, int last) {
      size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return false;
      for (int e = first; e <= last; ++e) s.engines[e].options.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      return true;
    };
    if (arg == "--engine") {
      s.engines[0].command = s.engines[1].command = value;
    } else if (arg == "--engine1" || arg == "--engine2") {
      s.engines[arg == "--engine1" ? 0 : 1].command = value;
    } else if (arg == "--option") {
      if (!addOption(0, 1)) return bad();
    } else if (arg == "--engine1-option" || arg == "--engine2-option") {
      int e = arg == "--engine1-option" ? 0 : 1;
      if (!addOption(e, e)) return bad();
    } else if (arg == "--tc") {
      std::optional<TimeControl> tc = parseTimeControl(value);
      if (!tc) return bad();
      s.rules.timeControl = *tc;
    } else if (arg == "--movetime") {
      // Starts from an empty TimeControl, so nothing of an earlier --tc remains. Of --tc and
      // --movetime, the one given last decides.
      TimeControl tc;
      if (!parseNumber<int64_t>(value, tc.moveTimeMs, 1)) return bad();
      s.rules.timeControl = tc;
    } else if (arg == "--nodes" || arg == "--engine1-nodes" || arg == "--engine2-nodes") {
      int64_t nodes = 0;
      if (!parseNumber<int64_t>(value, nodes, 1)) return bad();
      // Each test excludes only the other engine's option, so --nodes passes both and sets both
      // engines.
      if (arg != "--engine2-nodes") s.rules.nodes[0] = nodes;
      if (arg != "--engine1-nodes") s.rules.nodes[1] = nodes;
    } else if (arg == "--node-time") {
      if (!parseNumber<int64_t>(value, s.rules.nodeTimeLimitMs, 1)) return bad();
    } else if (arg == "--report-every") {
      if (!parseNumber(value, s.reportEvery, 1)) return bad();
    } else if (arg == "--games") {
      if (!parseNumber(value, s.games, 1)) return bad();
      gamesGiven = true;
    } else if (arg == "--openings") {
      s.openingsPath = value;
      openingsGiven = true;
    } else if (arg == "--chess960" || arg == "--double-chess960") {
      if (!parseNumber(value, arg == "--chess960" ? s.chess960Starts : s.doubleChess960Starts, 1)) return bad();
    } else if (arg == "--seed") {
      // Read into a local first, so that `s.seed` is filled only by a valid number. A seed of 0 is
      // a given seed and differs from having none.
      uint64_t seed = 0;
      if (!parseNumber<uint64_t>(value, seed, 0)) return bad();
      s.seed = seed;
    } else if (arg == "--first-opening") {
      if (!parseNumber(value, s.firstOpening, 1)) return bad();
      // Counted from 1 on the command line and from 0 in the settings; the minimum of 1 keeps the
      // index from going negative.
      --s.firstOpening;
    } else if (arg == "--concurrency") {
      if (!parseNumber(value, s.concurrency, 1)) return bad();
    } else if (arg == "--max-plies") {
      if (!parseNumber(value, s.rules.maxPlies, 1)) return bad();
    } else if (arg == "--hang-margin") {
      if (!parseNumber(value, s.timeouts.hangMarginMs, 0)) return bad();
    } else if (arg == "--movetime-margin") {
      if (!parseNumber(value, s.rules.moveTimeMarginMs, 0)) return bad();
    } else if (arg == "--ready-timeout") {
      if (!parseNumber(value, s.timeouts.readyMs, 1)) return bad();
    } else if (arg == "--start-timeout") {
      if (!parseNumber(value, s.timeouts.startMs, 1)) return bad();
    } else if (arg == "--pgn") {
      s.pgnPath = value;
    } else {
      error = "unknown option: " + arg;
      return false;
    }
  }
  // Uses the flag and not the path, since the path may already hold a default when parsing begins.
  if (openingsGiven && s.chess960()) {
    error = "--openings and --chess960 or --double-chess960 exclude each other";
    return false;
  }
  // An explicit --games always wins. Otherwise the SPRT's limit comes before the count from drawn
  // starts: 50 Chess960 and 25 double-Chess960 starts give 150 games without --sprt, but 20000
  // with it.
  if (s.sprt && !gamesGiven) s.games = 20000;
  if (!s.sprt && !gamesGiven && s.chess960()) s.games = 2 * (s.chess960Starts + s.doubleChess960Starts);
  return true;
}

// Only the openings file can fail here; drawn starts return true and leave `error` alone.
bool MatchSettings::readStarts(std::vector<std::string>& fens, std::string& error) const {
  if (!chess960()) return readOpenings(openingsPath, fens, error);
  fens = drawChess960Starts(chess960Starts, doubleChess960Starts, seed.value_or(1));
  return true;
}

// Falls back to seed 1 just as readStarts does; the two must agree, or the report would name a
// seed that was not used. Two kinds of start read as "50 Chess960 and 25 double-Chess960 starts of
// seed 1".
std::string MatchSettings::startsText() const {
  if (!chess960()) return "openings " + openingsPath;
  std::string s;
  if (chess960Starts) s = std::to_string(chess960Starts) + " Chess960";
  if (doubleChess960Starts)
    s += (s.empty() ? "" : " and ") + std::to_string(doubleChess960Starts) + " double-Chess960";
  return s + " starts of seed " + std::to_string(seed.value_or(1));
}
