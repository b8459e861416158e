// Input read a line at a time, through one buffer of our own, so that
// asking whether a line is waiting never loses or hides one.
#pragma once

#include <string>
#include <utility>

class LineInput {
 public:
  // Standard input. Nothing else may read file descriptor 0.
  LineInput() = default;
  // The text instead (tests and fuzzing); its end is the end of input. With
  // keepOpen, available() never reports that end, as of a pipe that stays
  // open: a search polling it runs to its limits (readLine still ends).
  explicit LineInput(std::string text, bool keepOpen = false)
      : buffer_(std::move(text)), fromString_(true), keepOpen_(keepOpen) {}

  // Blocks until a line (or a last line without a newline) is read; false
  // at the end of input. A line's "\r\n" ending counts as "\n".
  bool readLine(std::string& line);
  // True when a line, a partial line or the end of input is waiting: a
  // read would return at once.
  bool available();
  // An interactive terminal (never for a string).
  bool isTerminal() const;

 private:
  bool hasUnreadBytes() const { return head_ < buffer_.size(); }
  bool fillBuffer();
  void takeLine(size_t end, size_t next, std::string& line);

  std::string buffer_;
  size_t head_ = 0;          // first unread byte of buffer_
  bool endReached_ = false;  // fd 0 reported end of input or failed
  bool fromString_ = false;  // buffer_ is all there is
  bool keepOpen_ = false;
};
