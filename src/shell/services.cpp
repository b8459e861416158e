#include "shell/services.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

DebugStats Debug;

std::string engineInfoFor(const std::string& version) {
  if (!version.empty())
    return std::string(EngineName) + " " + version + " " + EngineBasedOn + " 64bit";

  // Date form: "Feb 17 2019" becomes 190217.
  const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  std::istringstream date("Feb 17 2019");
  std::string month, day, year;
  date >> month >> day >> year;
  auto twoDigits = [](int n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; };
  int monthNumber = static_cast<int>(months.find(month) / 4) + 1;
  return std::string(EngineName) + " " + EngineBasedOn + " " + year.substr(year.size() - 2) +
         twoDigits(monthNumber) + twoDigits(std::atoi(day.c_str())) + " 64bit";
}

std::string engineInfo() { return engineInfoFor(EngineVersion); }

int64_t currentTimeMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Input. Everything read from file descriptor 0 lands in one buffer of ours;
// nothing else reads standard input, so a poll of the descriptor plus a look
// at this buffer tells exactly whether a read would return at once.

namespace {

struct InputSource {
  std::string buffer;
  size_t head = 0;          // first unread byte of buffer
  bool endReached = false;  // fd 0 reported end of input or failed
  bool fromString = false;  // tests: buffer is all there is
};

InputSource Input;
bool IgnoreEndOfInput = false;

bool hasUnreadBytes() { return Input.head < Input.buffer.size(); }

// Appends what one read(2) returns; false when no more input will come.
bool fillBuffer() {
  if (Input.endReached || Input.fromString) return false;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      Input.buffer.erase(0, Input.head);  // drop what has been consumed
      Input.head = 0;
      Input.buffer.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    Input.endReached = true;
    return false;
  }
}

void takeLine(size_t end, size_t next, std::string& line) {
  line.assign(Input.buffer, Input.head, end - Input.head);
  Input.head = next;
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool readInputLine(std::string& line) {
  size_t scanned = 0;  // unread bytes already known to hold no newline
  for (;;) {
    size_t newline = Input.buffer.find('\n', Input.head + scanned);
    if (newline != std::string::npos) {
      takeLine(newline, newline + 1, line);
      return true;
    }
    scanned = Input.buffer.size() - Input.head;
    if (!fillBuffer()) break;
  }
  // A last line without a newline still counts.
  if (hasUnreadBytes()) {
    takeLine(Input.buffer.size(), Input.buffer.size(), line);
    return true;
  }
  return false;
}

int inputAvailable() {
  if (hasUnreadBytes() || Input.endReached || Input.fromString) return 1;
  pollfd fd{0, POLLIN, 0};
  int r = poll(&fd, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : 1;  // a broken descriptor reads as end of input
  return r > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

void setInputForTesting(const std::string& text) {
  Input.buffer = text;
  Input.head = 0;
  Input.endReached = false;
  Input.fromString = true;
}

void useStandardInputForTesting() {
  Input.buffer.clear();
  Input.head = 0;
  Input.endReached = false;
  Input.fromString = false;
}

bool inputIsTerminal() { return !Input.fromString && isatty(0) == 1; }

void setIgnoreEndOfInput(bool ignore) { IgnoreEndOfInput = ignore; }
bool ignoreEndOfInput() { return IgnoreEndOfInput; }

// ---------------------------------------------------------------------------
// Output.

namespace {

std::mutex OutputLock;  // search threads may report while the main thread prints
bool CaptureOutput = false;
std::string CapturedOutput;

}  // namespace

void sendOutput(const std::string& text) {
  std::lock_guard<std::mutex> lock(OutputLock);
  if (CaptureOutput) {
    CapturedOutput += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void captureOutputForTesting(bool capture) {
  std::lock_guard<std::mutex> lock(OutputLock);
  CaptureOutput = capture;
  CapturedOutput.clear();
}

std::string takeCapturedOutput() {
  std::lock_guard<std::mutex> lock(OutputLock);
  std::string text;
  text.swap(CapturedOutput);
  return text;
}

// ---------------------------------------------------------------------------

int cpuCountFrom(int reported) {
  if (reported > 32) return 32;
  return reported < 1 ? 1 : reported;
}

int cpuCount() {
  long n = std::thread::hardware_concurrency();
  if (n <= 0) n = sysconf(_SC_NPROCESSORS_ONLN);
  return cpuCountFrom(n > 64 ? 64 : static_cast<int>(n));
}

void printMean() {
  if (Debug.meanCount == 0) return;
  std::ostringstream out;
  out << "Total " << Debug.meanCount << " Mean "
      << static_cast<float>(Debug.meanSum) / static_cast<float>(Debug.meanCount) << "\n";
  sendOutput(out.str());
}

void printHitRate() {
  if (Debug.hitTotal == 0) return;
  std::ostringstream out;
  out << "Total " << Debug.hitTotal << " Hit " << Debug.hits << " hit rate (%) "
      << Debug.hits * 100 / Debug.hitTotal << "\n";
  sendOutput(out.str());
}
