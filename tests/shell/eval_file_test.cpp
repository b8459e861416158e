// "EvalFile" through the real engine: a file that is no usable net is
// refused with the reason and the net in use stays; a good one is used;
// the embedded net's name, or no name, brings that net back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "nnue/embedded_net.h"
#include "nnue/evaluator.h"
#include "nnue/net_format.h"
#include "nnue/random_net.h"
#include "shell/engine_process.h"
#include "shell/startup.h"

namespace {

using Bytes = std::vector<unsigned char>;

void writeFile(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// The start position's net value as the eval command prints it.
std::string netLine(const Bytes &file) {
  nnue::Network net;
  std::string problem;
  EXPECT_TRUE(net.read(file.data(), file.size(), problem)) << problem;
  Position start;
  start.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
  char text[64];
  std::snprintf(text, sizeof text, "NNUE evaluation: %+.2f (white side)",
                nnue::referenceEvaluate(net, start) / 100.0);
  return text;
}

TEST(EvalFile, BadFilesAreRefusedAndTheNetInUseStays) {
  initProgramTables();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kestrun-evalfile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const nnue::NetFileBytes embedded = nnue::embeddedNetFile();
  const Bytes original(embedded.data, embedded.data + embedded.size);
  const Bytes other = nnue::randomNetFile(7, {32, 8});
  const std::string embeddedName = nnue::embeddedNetName();

  Bytes truncated(original.begin(), original.end() - 100);
  Bytes badShape = original;
  // The hidden size's low byte, wherever the embedded net's version keeps
  // it: now no multiple of 16.
  badShape[original[8] == nnue::format::Version1 ? 16 : 88] = 20;
  Bytes badChecksum = original;
  badChecksum[original.size() / 2] ^= 1;
  const struct {
    std::string name;
    Bytes bytes;
    const char *reason;
  } bad[] = {{"truncated.nnue", truncated, "truncated"},
             {"shape.nnue", badShape, "wrong shape"},
             {"checksum.nnue", badChecksum, "bad checksum"},
             {"text.nnue", Bytes{'h', 'e', 'l', 'l', 'o'}, "truncated"},
             {"magic.nnue", Bytes(40, 'x'), "not a Kestrun net"}};
  std::vector<std::pair<std::string, const char *>> refused = {
      {(dir / "missing.nnue").string(), "cannot open"}, {dir.string(), "not a regular file"}};
  for (const auto &b : bad) {
    writeFile((dir / b.name).string(), b.bytes);
    refused.emplace_back((dir / b.name).string(), b.reason);
  }
  const std::string good = (dir / "good.nnue").string();
  writeFile(good, other);
  ASSERT_NE(netLine(other), netLine(original));

  // Each refusal, then the net's value: the embedded net's first, the good
  // file's once it is chosen, the embedded net's again by its name.
  std::string script;
  for (const auto &[path, reason] : refused)
    script += "setoption name EvalFile value " + path + "\neval\n";
  script += "setoption name EvalFile value " + good + "\neval\ngo depth 2\n";
  script += "setoption name EvalFile value " + refused[2].first + "\neval\n";
  script += "setoption name EvalFile value " + embeddedName + "\neval\n";
  // An empty value is the built-in net too.
  script += "setoption name EvalFile value " + good + "\nsetoption name EvalFile value\neval\nquit\n";
  EngineProcess engine;
  engine.send(script);
  const std::string out = engine.readAll();
  EXPECT_EQ(engine.waitExit(), 0);
  std::filesystem::remove_all(dir);

  size_t at = 0;
  const auto expect = [&](const std::string &text) {
    const size_t found = out.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\nafter\n" << out.substr(at);
    at = found + text.size();
  };
  for (const auto &[path, reason] : refused) {
    expect("info string EvalFile " + path + " refused: ");
    expect(std::string(reason));
    expect("; the net stays " + embeddedName + "\n");
    expect(netLine(original));
  }
  expect("info string EvalFile " + good + " chosen");
  expect(netLine(other));
  expect("bestmove ");
  expect("info string EvalFile " + refused[2].first + " refused: truncated");
  expect("; the net stays " + good + "\n");
  expect(netLine(other));
  expect("info string EvalFile " + embeddedName + " chosen");
  expect(netLine(original));
  expect("info string EvalFile " + good + " chosen");
  expect("info string EvalFile " + embeddedName + " chosen");
  expect(netLine(original));
}

}  // namespace
