// A program run as a child process, spoken to through pipes: the engines of
// a match, and the engine binary in the black-box tests.
#pragma once

#include <string>
#include <vector>

class ChildProcess {
 public:
  // Standard input is a pipe, or a pseudo-terminal as when a person starts
  // the program from a shell.
  enum class Input { Pipe, Terminal };

  // `program` is a path, or a name looked up on PATH. When it cannot be
  // started, the child ends at once with exit code 127.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               Input input = Input::Pipe);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void send(const std::string& text);
  void closeInput();
  // Next line of standard output without its newline; false when the
  // output ended or nothing came within the timeout.
  bool readLine(std::string& line, int timeoutMs = 20000);
  // Lines up to and including the first equal to `last`.
  std::vector<std::string> readUntil(const std::string& last, int timeoutMs = 20000);
  // Everything on standard output until the process closes it.
  std::string readAll(int timeoutMs = 60000);
  // True once the child closed its standard output (it has usually ended).
  bool outputEnded() const { return outputEnded_; }
  // Exit code, or -1 when the process did not end in time (it is killed)
  // or ended by a signal.
  int waitExit(int timeoutMs = 20000);
  // Ends the child at once with SIGKILL and reaps it.
  void kill();
  // How the child ended, after waitExit or kill: "exit code 3",
  // "signal 11 (Segmentation fault)", or "killed" when this side ended it.
  const std::string& exitText() const { return exitText_; }
  // Standard error collected so far (read after waitExit).
  const std::string& errorText() const { return stderrText_; }

 private:
  bool fill(int timeoutMs);
  void drainStderr(int timeoutMs);
  void reap(int status);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  std::string stderrText_;
  std::string exitText_;
  bool outputEnded_ = false;
};
