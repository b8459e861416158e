#include "match/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The child may only call async-signal-safe functions between fork and
// exec (other threads of a match may hold the allocator's lock), so the
// PATH search happens here, before the fork.
std::string resolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return program;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           Input input) {
  signal(SIGPIPE, SIG_IGN);  // writing to a child that has ended must not end this process
  std::string path = resolveProgram(program);
  std::vector<std::string> words = args;
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Close-on-exec, so that children started at the same time by other
  // threads do not inherit these pipes and keep them open: an engine's
  // end of output must be seen when that engine ends.
  int inPipe[2], outPipe[2], errPipe[2];
  if (input == Input::Terminal) {
    // The child reads the terminal's far side; this side writes to its near side.
    inPipe[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (inPipe[1] < 0 || grantpt(inPipe[1]) != 0 || unlockpt(inPipe[1]) != 0) std::abort();
    inPipe[0] = open(ptsname(inPipe[1]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (inPipe[0] < 0) std::abort();
  } else if (pipe2(inPipe, O_CLOEXEC) != 0) {
    std::abort();
  }
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    dup2(inPipe[0], 0);  // dup2 clears close-on-exec on the copies
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (pid_ > 0) waitExit(5000);
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void ChildProcess::send(const std::string& text) {
  size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

// Waits for output (and keeps standard error flowing so the child never
// blocks on a full pipe); false on timeout or end of output.
bool ChildProcess::fill(int timeoutMs) {
  int64_t deadline = nowMs() + timeoutMs;
  while (!outputEnded_) {
    int64_t left = deadline - nowMs();
    if (left <= 0) return false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int r = poll(fds, err_ >= 0 ? 2 : 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (err_ >= 0 && fds[1].revents) drainStderr(0);
    if (fds[0].revents) {
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        outputEnded_ = true;
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
  }
  return false;
}

void ChildProcess::drainStderr(int timeoutMs) {
  while (err_ >= 0) {
    pollfd fd{err_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return;
    char chunk[4096];
    ssize_t n = read(err_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(err_);
      err_ = -1;
      return;
    }
    stderrText_.append(chunk, static_cast<size_t>(n));
  }
}

bool ChildProcess::readLine(std::string& line, int timeoutMs) {
  int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return true;
    }
    int64_t left = deadline - nowMs();
    if (left <= 0 || !fill(static_cast<int>(left))) return false;
  }
}

std::vector<std::string> ChildProcess::readUntil(const std::string& last, int timeoutMs) {
  std::vector<std::string> lines;
  std::string line;
  while (readLine(line, timeoutMs)) {
    lines.push_back(line);
    if (line == last) break;
  }
  return lines;
}

std::string ChildProcess::readAll(int timeoutMs) {
  int64_t deadline = nowMs() + timeoutMs;
  while (!outputEnded_) {
    int64_t left = deadline - nowMs();
    if (left <= 0) break;
    fill(static_cast<int>(left));
  }
  std::string all;
  all.swap(buffer_);
  return all;
}

void ChildProcess::reap(int status) {
  pid_ = -1;
  if (WIFEXITED(status)) {
    exitText_ = "exit code " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    exitText_ = "signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
}

int ChildProcess::waitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    drainStderr(0);
    while (!outputEnded_ && fill(1)) {}  // a full output pipe would stall the child
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reap(status);
      drainStderr(1000);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (nowMs() > deadline) {
      kill();
      return -1;
    }
    usleep(10000);
  }
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  exitText_ = "killed";
  drainStderr(0);
}
