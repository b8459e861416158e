// The real engine binary as a child process, spoken to through pipes.
#pragma once

#include <string>
#include <vector>

class EngineProcess {
 public:
  // Standard input is a pipe, or a pseudo-terminal as when a person starts
  // the engine from a shell.
  enum class Input { Pipe, Terminal };

  explicit EngineProcess(const std::vector<std::string>& args = {}, Input input = Input::Pipe);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  void send(const std::string& text);
  void closeInput();
  // Next line of standard output without its newline; false when the
  // output ended or nothing came within the timeout.
  bool readLine(std::string& line, int timeoutMs = 20000);
  // Lines up to and including the first equal to `last`.
  std::vector<std::string> readUntil(const std::string& last, int timeoutMs = 20000);
  // Everything on standard output until the process closes it.
  std::string readAll(int timeoutMs = 60000);
  // Exit code, or -1 when the process did not end in time (it is killed).
  int waitExit(int timeoutMs = 20000);
  // Standard error collected so far (read after waitExit).
  const std::string& errorText() const { return stderrText_; }

 private:
  bool fill(int timeoutMs);
  void drainStderr(int timeoutMs);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  std::string stderrText_;
  bool outputEnded_ = false;
};
