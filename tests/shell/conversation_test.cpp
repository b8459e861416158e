// Conversations with the real engine binary through pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "search/strength.h"
#include "shell/options.h"

namespace {

const char* const Banner = "Kestrun 14 based on Pelagor 2.1.1 64bit by Tamberlo";
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Conversation, BannerComesFirstAndOnce) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));  // no input sent yet
  EXPECT_EQ(line, Banner);
  // The pipe stays open, so "readyok" proves each reply is flushed at once.
  engine.send("isready\n");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
  engine.send("isready\n");
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "readyok");
}

TEST(Conversation, UciReply) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("uci\n");
  std::vector<std::string> reply = engine.readUntil("uciok");
  ASSERT_EQ(reply.size(), 2u + 1u + 30u + 1u);
  EXPECT_EQ(reply[0], "id name Kestrun 14 based on Pelagor 2.1.1 64bit");
  EXPECT_EQ(reply[1], "id author Tamberlo");
  EXPECT_EQ(reply[2], "");
  // Same machine, same defaults as this process's own table.
  std::vector<std::string> options = linesOf(OptionTable().optionsText().substr(1));
  ASSERT_EQ(options.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(reply[3 + i], options[i]);
  EXPECT_EQ(reply[33], "uciok");
  // The strength options come last, after the ones interfaces already knew.
  EXPECT_EQ(reply[30], "option name UCI_ShowWDL type check default false");
  EXPECT_EQ(reply[31], "option name UCI_LimitStrength type check default false");
  EXPECT_EQ(reply[32].rfind("option name UCI_Elo type spin default ", 0), 0u) << reply[32];

  // Refused like any other spin or check, the value kept.
  const std::string elo = std::to_string(MinStrengthElo) + " to " + std::to_string(MaxStrengthElo);
  struct Case {
    std::string command;
    std::string reply;
  } cases[] = {
      {"setoption name UCI_Elo value 1319",
       "info string UCI_Elo refused: 1319 is outside " + elo + "; it stays 1320"},
      {"setoption name UCI_Elo value " + std::to_string(MaxStrengthElo + 1),
       "info string UCI_Elo refused: " + std::to_string(MaxStrengthElo + 1) + " is outside " +
           elo + "; it stays 1320"},
      {"setoption name UCI_Elo value 1800x",
       "info string UCI_Elo refused: 1800x is not a whole number; it stays 1320"},
      {"setoption name UCI_LimitStrength value on",
       "info string UCI_LimitStrength refused: on is neither true nor false; it stays false"},
  };
  for (const Case& c : cases) {
    engine.send(c.command + "\nisready\n");
    const std::vector<std::string> expected = {c.reply, "readyok"};
    EXPECT_EQ(engine.readUntil("readyok"), expected) << c.command;
  }
}

TEST(Conversation, UnknownCommandsEchoTheWholeLine) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("Go depth 1\n\nQUIT\r\nisready\n");
  std::vector<std::string> reply = engine.readUntil("readyok");
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], "Unknown command: Go depth 1");
  EXPECT_EQ(reply[1], "Unknown command: ");
  EXPECT_EQ(reply[2], "Unknown command: QUIT");
  EXPECT_EQ(reply[3], "readyok");
}

// Interfaces send "stop" and "ponderhit" whenever they like: before a
// search, and just after one has ended on its own.
TEST(Conversation, StopAndPonderhitOutsideASearchAreQuiet) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  const std::vector<std::string> readyOnly = {"readyok"};
  engine.send("stop\nponderhit\nisready\n");
  EXPECT_EQ(engine.readUntil("readyok"), readyOnly);
  engine.send("go depth 1\n");
  bool bestmove = false;
  while (!bestmove && engine.readLine(line)) bestmove = line.rfind("bestmove ", 0) == 0;
  ASSERT_TRUE(bestmove);
  engine.send("stop\nponderhit\nstop\nisready\n");
  EXPECT_EQ(engine.readUntil("readyok"), readyOnly);
}

TEST(Conversation, HelpAndBadBenchArgumentsPrintUsageWithoutReadingInput) {
  const std::vector<std::vector<std::string>> argumentLists = {
      {"--help"}, {"-h"}, {"bench", "1", "2", "3", "4", "5", "6", "7"}};
  std::string usage;
  for (const auto& args : argumentLists) {
    EngineProcess engine(args);  // its input stays open and empty
    const std::string out = engine.readAll();
    EXPECT_EQ(engine.waitExit(), 0) << args[0];
    EXPECT_EQ(out.rfind("Usage: kestrun\n", 0), 0u) << out;
    EXPECT_NE(out.find("\n       kestrun bench [hash MB = 128] [threads = 1] [limit = 12] "
                       "[fen file = default] [limit in depth, time (s), nodes or perft = "
                       "depth]\n"),
              std::string::npos)
        << out;
    if (usage.empty()) usage = out;
    EXPECT_EQ(out, usage) << args[0];
  }
}

TEST(Conversation, VersionPrintsTheNameLine) {
  EngineProcess engine({"--version"});
  EXPECT_EQ(engine.readAll(), std::string(Banner) + "\n");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.errorText(), "");
}

// A mistyped option must not run as commands, nor look like success.
TEST(Conversation, UnknownDashedArgumentsPrintUsageOnStandardErrorAndFail) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--hash", "64"}, {"-x"}, {"isready", "--quiet"}}) {
    EngineProcess engine(args);
    EXPECT_EQ(engine.readAll(), "") << args[0];  // standard output: nothing, not even readyok
    EXPECT_EQ(engine.waitExit(), 2) << args[0];
    EXPECT_EQ(engine.errorText().rfind("Usage: kestrun\n", 0), 0u) << engine.errorText();
  }
}

// Testing frameworks give commands as arguments: each runs as a line of
// input, in order, then the program ends as if "quit" followed. Standard
// input is not read, so neither its staying open nor its end matters.
TEST(Conversation, CommandLineArgumentsRunInOrderThenEnd) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"isready", "foo", "Bench", "isready"},
       "readyok\nUnknown command: foo\nUnknown command: Bench\nreadyok\n"},
      {{"isready", "quit", "isready"}, "readyok\n"},
      {{"position startpos moves e2e4", "position startpos moves d2d4", "key", "quit"}, ""},
  };
  for (Case& c : cases) {
    EngineProcess engine(c.args);
    const std::string out = engine.readAll();
    EXPECT_EQ(engine.waitExit(), 0) << c.args[0];
    if (c.output.empty()) {
      // The later position is the one keyed.
      EngineProcess keyed({"position startpos moves d2d4", "key"});
      c.output = keyed.readAll();
      EXPECT_EQ(countOf(c.output, "key: "), 3) << c.output;
    }
    EXPECT_EQ(out, c.output) << c.args[0];
  }
  {
    // A search runs to its own limit even with standard input closed.
    EngineProcess engine({"position startpos", "go depth 4", "isready"});
    engine.closeInput();
    const std::string out = engine.readAll();
    EXPECT_EQ(engine.waitExit(), 0);
    EXPECT_NE(out.find("\ninfo depth 4 "), std::string::npos) << out;
    EXPECT_EQ(out.find("\ninfo depth 5 "), std::string::npos) << out;
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u);
    EXPECT_EQ(lines.back(), "readyok");
  }
  {
    // As OpenBench asks for its openings.
    EngineProcess engine({"genfens 4 seed 11 book None", "quit"});
    const std::vector<std::string> lines = linesOf(engine.readAll());
    EXPECT_EQ(engine.waitExit(), 0);
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("info string genfens ", 0), 0u);
  }
}

// The move to ponder on is the second of the last line shown, whenever that
// line has one; a search that ends in a mate has nothing to ponder on. The
// node limits stop a search in the middle of an iteration whose line was
// cut after its first move (one thread: the same tree every run).
TEST(Conversation, BestmoveNamesThePonderMoveOfTheLineShown) {
  struct Case {
    const char* position;
    const char* go;
    bool matesAtOnce;
  } cases[] = {
      {"position startpos", "go depth 9", false},
      {"position startpos moves e2e4 c7c5 g1f3", "go nodes 20500", false},
      {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
       "go nodes 6200", false},
      {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
       "go depth 7", false},
      {"position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "go depth 14", false},
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 6", true},
  };
  for (const Case& c : cases) {
    EngineProcess engine(
        {"setoption name OwnBook value false", "setoption name Threads value 1", c.position, c.go});
    std::string lastPv, bestmove;
    for (const std::string& line : linesOf(engine.readAll())) {
      const size_t pv = line.find(" pv ");
      if (line.rfind("info ", 0) == 0 && pv != std::string::npos) lastPv = line.substr(pv + 4);
      if (line.rfind("bestmove ", 0) == 0) bestmove = line;
    }
    EXPECT_EQ(engine.waitExit(), 0);
    std::istringstream moves(lastPv);
    std::string first, second;
    moves >> first >> second;
    ASSERT_FALSE(first.empty()) << c.position;
    const std::string expected = "bestmove " + first + (second.empty() ? "" : " ponder " + second);
    EXPECT_EQ(bestmove, expected) << c.position << "\n" << lastPv;
    EXPECT_EQ(second.empty(), c.matesAtOnce) << c.position;
  }
}

// With UCI_ShowWDL every line with a score carries "wdl W D L" right after
// it (and its bound), W + D + L = 1000; without it none does.
TEST(Conversation, ShowWdlAddsChancesToEveryScore) {
  for (const bool show : {false, true}) {
    EngineProcess engine({"setoption name OwnBook value false", "setoption name Threads value 1",
                          std::string("setoption name UCI_ShowWDL value ") +
                              (show ? "true" : "false"),
                          "position startpos", "go depth 8",
                          "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4",
                          "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3"});
    int scored = 0, mates = 0;
    for (const std::string& line : linesOf(engine.readAll())) {
      const size_t score = line.find(" score ");
      if (score == std::string::npos) continue;
      ++scored;
      std::istringstream in(line.substr(score + 7));
      std::string kind, word, bound;
      int value = 0, w = -1, d = -1, l = -1;
      in >> kind >> value >> word;
      if (word == "lowerbound" || word == "upperbound") in >> word;
      if (!show) {
        EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
        continue;
      }
      ASSERT_EQ(word, "wdl") << line;
      in >> w >> d >> l;
      EXPECT_TRUE(w >= 0 && d >= 0 && l >= 0 && w + d + l == 1000) << line;
      if (kind == "mate") {
        ++mates;
        EXPECT_EQ(value > 0 ? w : l, 1000) << line;
      }
    }
    EXPECT_EQ(engine.waitExit(), 0);
    EXPECT_GT(scored, 8);
    if (show) {
      EXPECT_GT(mates, 1);
    }
  }
}

TEST(Conversation, EndOfInputOrQuitEndsWithCodeZero) {
  {
    EngineProcess engine;
    engine.closeInput();
    EXPECT_EQ(engine.readAll(), std::string(Banner) + "\n");
    EXPECT_EQ(engine.waitExit(), 0);
  }
  {
    EngineProcess engine;
    engine.send("isready\nquit\nisready\n");  // nothing after quit is read
    EXPECT_EQ(engine.readAll(), std::string(Banner) + "\nreadyok\n");
    EXPECT_EQ(engine.waitExit(), 0);
  }
  {
    EngineProcess engine;
    engine.send("isready");  // a last line without newline
    engine.closeInput();
    EXPECT_EQ(engine.readAll(), std::string(Banner) + "\nreadyok\n");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

TEST(Conversation, PositionThenDisplayAndKeys) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("position startpos moves e2e4 e7e5 g1f3\nd\nkey\nisready\n");
  std::vector<std::string> reply = engine.readUntil("readyok");
  ASSERT_GE(reply.size(), 5u);
  int fenLine = -1;
  for (size_t i = 0; i < reply.size(); ++i)
    if (reply[i].rfind("Fen is: ", 0) == 0) fenLine = static_cast<int>(i);
  ASSERT_GE(fenLine, 0);
  EXPECT_EQ(reply[fenLine], "Fen is: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  ASSERT_EQ(reply.size(), static_cast<size_t>(fenLine) + 6);
  EXPECT_EQ(reply[fenLine + 1].rfind("Key is: ", 0), 0u);
  const char* keyLabels[] = {"key: ", "material key: ", "pawn key: "};
  for (int i = 0; i < 3; ++i) {
    const std::string& keyLine = reply[fenLine + 2 + i];
    ASSERT_EQ(keyLine.rfind(keyLabels[i], 0), 0u) << keyLine;
    std::string digits = keyLine.substr(std::string(keyLabels[i]).size());
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << keyLine;
  }
  // The decimal key of the diagram equals the hexadecimal one.
  std::string decimal = reply[fenLine + 1].substr(8);
  std::string hex = reply[fenLine + 2].substr(5);
  EXPECT_EQ(std::stoull(decimal), std::stoull(hex, nullptr, 16));
}

// A rejected FEN or move is reported once more, on a line that interfaces
// show to the user, saying what was wrong and where.
TEST(Conversation, PositionErrorsAreExplainedOnAnInfoStringLine) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  const char* const Ignored = "; it and the moves after it are ignored";
  struct Case {
    std::string command;
    std::vector<std::string> reply;
  } cases[] = {
      {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4",
       {"Error in FEN string: rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ",
        "info string Invalid FEN: piece placement, rank 6: more than eight squares"}},
      {"position fen 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",
       {"Error in FEN string: 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1 ",
        "info string Invalid FEN: the side to move can take the king"}},
      {"position fen rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       {"Error in FEN string: rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ",
        "info string Invalid FEN: piece placement: 7 ranks, not eight"}},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
       {"Error in FEN string: 4k3/8/8/8/8/8/8/4K3 w - e9 0 1 ",
        "info string Invalid FEN: en passant: 'e9' is no square"}},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - -1 1",
       {"Error in FEN string: 4k3/8/8/8/8/8/8/4K3 w - - -1 1 ",
        "info string Invalid FEN: halfmove clock: '-1' is no count of moves"}},
      {"position fen", {"Error in FEN string: ", "info string Invalid FEN: the text is empty"}},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves xx a1a2",
       {std::string("info string Move 1 of the list, xx, is not a move") + Ignored}},
      {"position startpos moves e2e4 e7e5 e1e3 d2d4 e7e6",
       {std::string("info string Move 3 of the list, e1e3, is illegal") + Ignored}},
      {"position startpos moves e2e4 e7e5", {}},
  };
  for (const Case& c : cases) {
    engine.send(c.command + "\nisready\n");
    std::vector<std::string> expected = c.reply;
    expected.push_back("readyok");
    EXPECT_EQ(engine.readUntil("readyok"), expected) << c.command;
  }
  // The moves before an illegal one stay played.
  engine.send("position startpos moves e2e4 e7e5 e7e6 d2d4\nd\nisready\n");
  std::string reply;
  for (const std::string& l : engine.readUntil("readyok")) reply += l + "\n";
  EXPECT_EQ(countOf(reply, "info string Move 3 of the list, e7e6, is illegal"), 1) << reply;
  EXPECT_EQ(countOf(reply, "Fen is: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"), 1)
      << reply;
}

TEST(Conversation, PerftFromTheStart) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("perft 1\n");
  std::vector<std::string> reply;
  for (int i = 0; i < 4 && engine.readLine(line); ++i) reply.push_back(line);
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], "");
  EXPECT_EQ(reply[1], "Nodes 20");
  EXPECT_EQ(reply[2].rfind("Time (ms) ", 0), 0u);
  EXPECT_EQ(reply[3].rfind("Nodes/second ", 0), 0u);
}

// Report lines of the benchmark on standard error.
struct BenchReport {
  int positions = 0;
  uint64_t perftSum = 0;
  uint64_t total = 0;
  std::string speed;     // digits after "Nodes/second    : "
  std::string lastLine;  // the last non-empty line
  bool pressAnyKey = false;
};

BenchReport parseBench(const std::string& text) {
  BenchReport r;
  for (const std::string& line : linesOf(text)) {
    if (line.rfind("Bench position: ", 0) == 0) ++r.positions;
    size_t at = line.find(" nodes counted: ");
    if (line.rfind("Perft ", 0) == 0 && at != std::string::npos)
      r.perftSum += std::stoull(line.substr(at + 16));
    if (line.rfind("Nodes searched  : ", 0) == 0) r.total = std::stoull(line.substr(18));
    if (line.rfind("Nodes/second    : ", 0) == 0) r.speed = line.substr(18);
    if (line == "Press any key to exit") r.pressAnyKey = true;
    if (!line.empty()) r.lastLine = line;
  }
  return r;
}

// Scripts and test workers start the benchmark with an input that is no
// terminal (here a pipe left open and empty): it must end by itself, its
// last line giving the node count and the speed.
TEST(Conversation, BenchPerftOverTheBuiltInPositions) {
  EngineProcess engine({"bench", "16", "1", "2", "default", "perft"});
  engine.readAll();
  ASSERT_EQ(engine.waitExit(60000), 0);
  const std::string& err = engine.errorText();
  BenchReport r = parseBench(err);
  EXPECT_EQ(r.positions, 16);
  EXPECT_NE(err.find("\nBench position: 1/16\n"), std::string::npos);
  EXPECT_NE(err.find("\nBench position: 16/16\n"), std::string::npos);
  EXPECT_EQ(countOf(err, "\nPerft 2 nodes counted: "), 16);
  EXPECT_NE(err.find("\nPerft 2 nodes counted: 400\n"), std::string::npos);  // the start position
  EXPECT_EQ(r.total, r.perftSum);
  EXPECT_NE(err.find("\n===============================\nTotal time (ms) : "), std::string::npos);
  ASSERT_FALSE(r.speed.empty());
  const std::string tail = "\nNodes/second    : " + r.speed + "\n\n" + std::to_string(r.total) +
                           " nodes " + r.speed + " nps\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
  EXPECT_FALSE(r.pressAnyKey);
}

// Some frameworks run the engine with a terminal for its input and a pipe
// for its output: nobody is there to press a key.
TEST(Conversation, BenchWithOnlyItsInputATerminalEndsByItself) {
  EngineProcess engine({"bench", "16", "1", "1", "default", "perft"},
                       EngineProcess::Input::Terminal);
  engine.readAll();
  ASSERT_EQ(engine.waitExit(60000), 0);
  BenchReport r = parseBench(engine.errorText());
  EXPECT_FALSE(r.pressAnyKey);
  EXPECT_EQ(r.lastLine, std::to_string(r.total) + " nodes " + r.speed + " nps");
}

// A person who started it from a console, input and output both on the
// terminal, reads the report before it ends: blank lines do not count.
TEST(Conversation, BenchAtAConsoleWaitsForOneWord) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string far = ptsname(terminal);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int fd = open(far.c_str(), O_RDWR);
    for (int i = 0; i < 3; ++i) dup2(fd, i);
    execl(KESTRUN_BINARY, KESTRUN_BINARY, "bench", "16", "1", "1", "default", "perft",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Everything the terminal shows, until the prompt or its end.
  std::string shown;
  const auto readUntil = [&](const std::string& what) {
    char chunk[4096];
    pollfd fd{terminal, POLLIN, 0};
    while (shown.find(what) == std::string::npos && poll(&fd, 1, 60000) > 0) {
      const ssize_t n = read(terminal, chunk, sizeof chunk);
      if (n <= 0) break;  // the far side closed
      shown.append(chunk, static_cast<size_t>(n));
    }
  };
  readUntil("Press any key to exit");
  EXPECT_NE(shown.find("Press any key to exit"), std::string::npos) << shown;
  usleep(200 * 1000);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still waiting
  ASSERT_EQ(write(terminal, "\n   \nx\n", 7), 7);
  int status = -1;
  for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100 * 1000);
  if (!WIFEXITED(status)) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Conversation, BenchReadsAFenFileSkippingBlankLines) {
  char name[] = "/tmp/kestrun_bench_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream file(name);
    file << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n\n"
         << "\r\n8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -\r\n\n";
  }
  EngineProcess engine({"bench", "16", "1", "3", name, "perft"});
  engine.closeInput();
  engine.readAll();
  ASSERT_EQ(engine.waitExit(60000), 0);
  std::remove(name);
  const std::string& err = engine.errorText();
  EXPECT_EQ(parseBench(err).positions, 2);
  EXPECT_NE(err.find("\nBench position: 2/2\n"), std::string::npos);
  EXPECT_EQ(parseBench(err).total, 8902u + 2812u);
}

TEST(Conversation, BenchSkipsFensItCannotSetUp) {
  char name[] = "/tmp/kestrun_bench_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream file(name);
    file << "8/8/8/8/8/8/8/8 w - - 0 1\nnot a fen\n4k3/8/8/8/8/8/8/4K3 w - - 0 1\n";
  }
  EngineProcess engine({"bench", "16", "1", "2", name, "perft"});
  engine.closeInput();
  std::string out = engine.readAll();
  ASSERT_EQ(engine.waitExit(60000), 0);
  std::remove(name);
  EXPECT_EQ(countOf(out, "Error in FEN string: "), 2);
  BenchReport r = parseBench(engine.errorText());
  EXPECT_EQ(r.positions, 3);
  EXPECT_EQ(r.total, 25u);  // only the two kings were counted: 5 × 5
}

// Typed in the conversation, "bench" counts what the command line counts,
// whatever the game and options set before it, and the conversation goes
// on; a file it cannot read is answered, not fatal.
TEST(Conversation, BenchInTheConversationCountsAsTheCommandLine) {
  EngineProcess alone({"bench", "16", "1", "4"});
  alone.readAll();
  ASSERT_EQ(alone.waitExit(60000), 0);
  const uint64_t expected = parseBench(alone.errorText()).total;
  ASSERT_GT(expected, 0u);

  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("setoption name Use NNUE value false\nposition startpos moves e2e4\n"
              "bench 16 1 4\nbench 16 1 3 /nonexistent/fens.txt\nbench 1 2 3 4 5 6 7\n"
              "isready\n");
  std::vector<std::string> reply = engine.readUntil("readyok", 60000);
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply.back(), "readyok");
  engine.send("quit\n");
  engine.readAll();
  ASSERT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(parseBench(engine.errorText()).total, expected);
  EXPECT_FALSE(parseBench(engine.errorText()).pressAnyKey);
  std::string out;
  for (const std::string& l : reply) out += l + "\n";
  EXPECT_EQ(countOf(out, "info string bench: Unable to open FEN file /nonexistent/fens.txt\n"), 1);
  EXPECT_EQ(countOf(out, "info string bench takes at most six arguments\n"), 1);
}

TEST(Conversation, BenchWithAMissingFenFileFails) {
  EngineProcess engine({"bench", "16", "1", "3", "/nonexistent/fens.txt", "perft"});
  engine.closeInput();
  engine.readAll();
  EXPECT_EQ(engine.waitExit(), 1);
  EXPECT_EQ(engine.errorText(), "Unable to open FEN file /nonexistent/fens.txt\n");
}

}  // namespace
