// The real engine binary as a child process, spoken to through pipes.
#pragma once

#include "match/child_process.h"

struct EngineProcess : ChildProcess {
  explicit EngineProcess(const std::vector<std::string>& args = {}, Input input = Input::Pipe)
      : ChildProcess(KESTRUN_BINARY, args, input) {}
};
