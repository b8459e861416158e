// The process's standard output, shared by every engine of the process.
#pragma once

#include <string>

// Writes text to standard output and flushes it at once; texts written
// from several threads at once each stay whole.
void writeStandardOutput(const std::string& text);
