// Inputs that made a fuzz target find a fault, replayed through the same
// checks: the faults must stay mended. Each target's inputs lie in a
// directory of its name under fuzz/regressions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/fen_check.h"
#include "support/fuzz_engine.h"
#include "support/game_check.h"
#include "support/go_check.h"
#include "support/position_check.h"

namespace {

// Each test loads its target's directory into Input records and hands the bytes to one checker,
// which answers with an empty string when it has nothing to report. The file name takes no part in
// the check; it only labels a failure.
struct Input {
  std::string name;
  std::string bytes;
};

std::vector<Input> inputsOf(const std::string& target) {
  std::vector<Input> inputs;
  const std::filesystem::path dir = std::filesystem::path(KESTRUN_FUZZ_REGRESSIONS) / target;
  // A target without a directory counts as one without inputs, and its test passes with nothing
  // replayed. Without this line the directory iterator would throw.
  if (!std::filesystem::exists(dir)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Binary mode keeps line-end bytes as stored.
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.push_back({entry.path().filename().string(),
                      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  return inputs;
}

// The pointer borrows the string's buffer, so the string must outlive the call; the size travels
// separately because the bytes may include zeros.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class FuzzRegressions : public ::testing::Test {
 protected:
  void SetUp() override { initProgramTables(); }
};

TEST_F(FuzzRegressions, Games) {
  for (const Input& in : inputsOf("game"))
    EXPECT_EQ(checkGame(bytesOf(in.bytes), in.bytes.size(), false), "") << in.name;
}

TEST_F(FuzzRegressions, PositionCommands) {
  for (const Input& in : inputsOf("position"))
    EXPECT_EQ(checkPositionCommand(bytesOf(in.bytes), in.bytes.size()), "") << in.name;
}

TEST_F(FuzzRegressions, GoLines) {
  for (const Input& in : inputsOf("go"))
    EXPECT_EQ(checkGo(bytesOf(in.bytes), in.bytes.size()), "") << in.name;
}

TEST_F(FuzzRegressions, Fens) {
  for (const Input& in : inputsOf("fen"))
    for (bool chess960 : {false, true}) EXPECT_EQ(checkFen(in.bytes, chess960), "") << in.name;
}

}  // namespace
