// The engine's identity text and its standard output.
#pragma once

#include <string>

inline constexpr const char* EngineName = "Kestrun";
inline constexpr const char* EngineVersion = "14";
inline constexpr const char* EngineBasedOn = "based on Pelagor 2.1.1";
inline constexpr const char* EngineAuthor = "Tamberlo";

std::string engineInfo();

// Writes text to standard output and flushes it at once.
void writeStandardOutput(const std::string& text);
