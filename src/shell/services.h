// Small program-wide services: identity text, millisecond clock, the input
// layer over standard input, processor count and the debug counters.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* EngineName = "Kestrun";
inline constexpr const char* EngineVersion = "14";
inline constexpr const char* EngineBasedOn = "based on Pelagor 2.1.1";
inline constexpr const char* EngineAuthor = "Tamberlo";

std::string engineInfo();
// Identity text for a given version word (the date form when it is empty).
std::string engineInfoFor(const std::string& version);

// Seconds since the epoch * 1000 + milliseconds: the time of day, for seeds.
int64_t currentTimeMs();
// Milliseconds from a fixed point in the past, never stepped by changes of
// the time of day: everything that measures time uses it.
int64_t monotonicMs();

// Standard input is read through one buffer of our own, so polling never
// loses or hides a line. readInputLine blocks; false at end of input.
bool readInputLine(std::string& line);
// Non-zero when a line, a partial line or the end of input is waiting.
int inputAvailable();
// Input from a string instead of standard input (tests and fuzzing); the
// end of the string is the end of input.
void setInputForTesting(const std::string& text);
// Back to file descriptor 0 with an empty buffer (tests).
void useStandardInputForTesting();
// True when standard input is an interactive terminal (never for input
// set from a string).
bool inputIsTerminal();
// During the benchmark the end of input must not stop searches.
void setIgnoreEndOfInput(bool ignore);
bool ignoreEndOfInput();

// Writes text to standard output and flushes it at once.
void sendOutput(const std::string& text);
// Output goes to a string instead of standard output (tests and fuzzing).
void captureOutputForTesting(bool capture);
std::string takeCapturedOutput();

int cpuCount();
// The processor count the engine uses for a count the system reports.
int cpuCountFrom(int reported);

struct DebugStats {
  uint64_t hitTotal = 0, hits = 0, meanCount = 0, meanSum = 0;
};
extern DebugStats Debug;
void printMean();
void printHitRate();
