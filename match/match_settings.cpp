#include "match/match_settings.h"

#include <charconv>

namespace {

template <typename T>
bool parseNumber(const std::string& text, T& out, T least) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < least) return false;
  out = v;
  return true;
}

}  // namespace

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
  --games N               number of games (default 2)
  --openings FILE         one FEN a line (default: the project's openings)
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
Exit status 1 when any engine failed (illegal move, hang, crash, no readyok,
loss on time), 2 on a bad command line.
)";
}

bool parseMatchSettings(int argc, char* argv[], MatchSettings& s, bool& help, std::string& error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return true;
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
      TimeControl tc;
      if (!parseNumber<int64_t>(value, tc.moveTimeMs, 1)) return bad();
      s.rules.timeControl = tc;
    } else if (arg == "--games") {
      if (!parseNumber(value, s.games, 1)) return bad();
    } else if (arg == "--openings") {
      s.openingsPath = value;
    } else if (arg == "--seed") {
      uint64_t seed = 0;
      if (!parseNumber<uint64_t>(value, seed, 0)) return bad();
      s.seed = seed;
    } else if (arg == "--first-opening") {
      if (!parseNumber(value, s.firstOpening, 1)) return bad();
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
  return true;
}
