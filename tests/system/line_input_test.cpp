/*
 * Tests a LineInput object reading from a string and from file descriptor 0. available() reports
 * waiting news, a line or the end of input, without consuming it; readLine() then delivers one
 * line without its line ending, or returns false when there is none.
 */
#include "system/line_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

TEST(InputFromString, SplitsLinesAndEnds) {
  LineInput input("a\r\nb\n\nlast");
  std::string line;
  const char* expected[] = {"a", "b", "", "last"};
  for (const char* e : expected) {
    EXPECT_TRUE(input.available());
    ASSERT_TRUE(input.readLine(line));
    EXPECT_EQ(line, e);
  }
  EXPECT_TRUE(input.available());  // the end of input is news too
  EXPECT_FALSE(input.readLine(line));
  EXPECT_FALSE(input.readLine(line));
}

TEST(InputFromString, KeptOpenItNeverReportsItsEnd) {
  // With true as second argument the end of the string is no news: available() turns false once
  // the last line is taken, as on an idle pipe.
  LineInput input("stop\n", true);
  std::string line;
  EXPECT_TRUE(input.available());
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, "stop");
  EXPECT_FALSE(input.available());
  EXPECT_FALSE(input.readLine(line));
}

// The real path: a pipe in place of file descriptor 0.
class PipeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The saved copy lets TearDown give the process its own standard input back.
    savedStdin_ = dup(0);
    ASSERT_GE(savedStdin_, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Must come before the test's first read, which would otherwise go to the real standard input.
    ASSERT_GE(dup2(fds[0], 0), 0);
    close(fds[0]);
    writer_ = fds[1];
      }
  void TearDown() override {
    closeWriter();
    dup2(savedStdin_, 0);
    close(savedStdin_);
  }
  void write(const std::string& text) {
    ASSERT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeWriter() {
    // Closing twice could hit a descriptor number reused since, so the number is forgotten after
    // the first close.
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }
  int savedStdin_ = -1;
  int writer_ = -1;
  // Fixture members are constructed before SetUp runs, so this object must not read or copy the
  // descriptor when it is built.
  LineInput input;  // reads file descriptor 0, which SetUp makes the pipe's
};

TEST_F(PipeInput, PollingSeesLinesAndTheEndWithoutConsuming) {
  std::string line;
  EXPECT_FALSE(input.available());  // open and empty
  write("stop\n");
  EXPECT_TRUE(input.available());
  EXPECT_TRUE(input.available());  // polling consumed nothing
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, "stop");
  EXPECT_FALSE(input.available());

  write("a\nb\n");
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(input.available());  // "b" waits in our buffer, not in the pipe
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, "b");

  write("quit");
  // This was the only write end, so the reader now sees the end of input after "quit".
  closeWriter();
  EXPECT_TRUE(input.available());
  ASSERT_TRUE(input.readLine(line));  // a last line without newline counts
  EXPECT_EQ(line, "quit");
  EXPECT_TRUE(input.available());
  EXPECT_FALSE(input.readLine(line));
}

TEST_F(PipeInput, LongLinesSpanSeveralReads) {
  std::string longLine(20000, 'x');
  // The long line must arrive whole, and its ending must go without taking part of "next".
  write(longLine + "\r\nnext\n");
  closeWriter();
  std::string line;
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(input.readLine(line));
}

}  // namespace
