#include "system/line_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

// Appends what one read(2) returns; false when no more input will come.
bool LineInput::fillBuffer() {
  if (endReached_ || fromString_) return false;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.erase(0, head_);  // drop what has been consumed
      head_ = 0;
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    endReached_ = true;
    return false;
  }
}

void LineInput::takeLine(size_t end, size_t next, std::string& line) {
  line.assign(buffer_, head_, end - head_);
  head_ = next;
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool LineInput::readLine(std::string& line) {
  size_t scanned = 0;  // unread bytes already known to hold no newline
  for (;;) {
    size_t newline = buffer_.find('\n', head_ + scanned);
    if (newline != std::string::npos) {
      takeLine(newline, newline + 1, line);
      return true;
    }
    scanned = buffer_.size() - head_;
    if (!fillBuffer()) break;
  }
  // A last line without a newline still counts.
  if (hasUnreadBytes()) {
    takeLine(buffer_.size(), buffer_.size(), line);
    return true;
  }
  return false;
}

bool LineInput::available() {
  if (hasUnreadBytes()) return true;
  if (fromString_) return !keepOpen_;
  if (endReached_) return true;
  pollfd fd{0, POLLIN, 0};
  int r = poll(&fd, 1, 0);
  if (r < 0) return errno != EINTR;  // a broken descriptor reads as end of input
  return r > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

bool LineInput::isTerminal() const { return !fromString_ && isatty(0) == 1; }
