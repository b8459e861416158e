/*
 * Tests the services that the whole process shares: identity text, processor count, captured
 * output and line input. Input and output are global state, so a test that redirects them sets
 * them back at its end. Lines come once from a string and once from a real pipe, with the same
 * rules expected of both.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "shell/services.h"

namespace {

TEST(Identity, VersionAndDateForms) {
  EXPECT_EQ(engineInfo(), "Kestrun 14 based on Pelagor 2.1.1 64bit");
  EXPECT_EQ(engineInfoFor(""), "Kestrun based on Pelagor 2.1.1 190217 64bit");
}

TEST(ProcessorCount, IsCappedAndPositive) {
  EXPECT_EQ(cpuCountFrom(48), 32);
  EXPECT_EQ(cpuCountFrom(32), 32);
  EXPECT_EQ(cpuCountFrom(6), 6);
  EXPECT_EQ(cpuCountFrom(0), 1);
  // The real count depends on the machine, so only its range can be checked.
  EXPECT_GE(cpuCount(), 1);
  EXPECT_LE(cpuCount(), 32);
}

TEST(Output, CanBeCaptured) {
  captureOutputForTesting(true);
  sendOutput("one\n");
  sendOutput("two\n");
  // Taking the text also empties the buffer, so the second call returns nothing.
  EXPECT_EQ(takeCapturedOutput(), "one\ntwo\n");
  EXPECT_EQ(takeCapturedOutput(), "");
  captureOutputForTesting(false);
}

TEST(InputFromString, SplitsLinesAndEnds) {
  // Both line endings are removed, the empty line is kept, and the last line needs no newline.
  setInputForTesting("a\r\nb\n\nlast");
  std::string line;
  const char* expected[] = {"a", "b", "", "last"};
  for (const char* e : expected) {
    EXPECT_NE(inputAvailable(), 0);
    ASSERT_TRUE(readInputLine(line));
    EXPECT_EQ(line, e);
  }
  EXPECT_NE(inputAvailable(), 0);  // the end of input is news too
  EXPECT_FALSE(readInputLine(line));
  EXPECT_FALSE(readInputLine(line));
  setInputForTesting("");
}

// The real path: a pipe in place of file descriptor 0.
class PipeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the real standard input open under another number, for TearDown to restore.
    savedStdin_ = dup(0);
    ASSERT_GE(savedStdin_, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_GE(dup2(fds[0], 0), 0);
    // Descriptor 0 now holds the read end, so this second copy is not needed.
    close(fds[0]);
    writer_ = fds[1];
    useStandardInputForTesting();
  }
  void TearDown() override {
    closeWriter();
    dup2(savedStdin_, 0);
    close(savedStdin_);
    setInputForTesting("");
  }
  void write(const std::string& text) {
    ASSERT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeWriter() {
    // A test may have closed the writer already; the -1 keeps TearDown from closing that number
    // again.
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }
  int savedStdin_ = -1;
  int writer_ = -1;
};

TEST_F(PipeInput, PollingSeesLinesAndTheEndWithoutConsuming) {
  std::string line;
  EXPECT_EQ(inputAvailable(), 0);  // open and empty
  write("stop\n");
  EXPECT_NE(inputAvailable(), 0);
  EXPECT_NE(inputAvailable(), 0);  // polling consumed nothing
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, "stop");
  EXPECT_EQ(inputAvailable(), 0);

  write("a\nb\n");
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_NE(inputAvailable(), 0);  // "b" waits in our buffer, not in the pipe
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, "b");

  write("quit");
  closeWriter();
  EXPECT_NE(inputAvailable(), 0);
  ASSERT_TRUE(readInputLine(line));  // a last line without newline counts
  EXPECT_EQ(line, "quit");
  EXPECT_NE(inputAvailable(), 0);
  EXPECT_FALSE(readInputLine(line));
}

TEST_F(PipeInput, LongLinesSpanSeveralReads) {
  std::string longLine(20000, 'x');
  // All 20007 bytes are written before anything reads, so they must fit into the pipe or the write
  // would block.
  write(longLine + "\r\nnext\n");
  closeWriter();
  std::string line;
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(readInputLine(line));
}

}  // namespace
