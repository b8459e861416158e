// The engine's identity, as "id" and the start-up line give it.
#pragma once

#include <string>

inline constexpr const char* EngineName = "Kestrun";
inline constexpr const char* EngineVersion = "14";
inline constexpr const char* EngineBasedOn = "based on Pelagor 2.1.1";
inline constexpr const char* EngineAuthor = "Tamberlo";

std::string engineInfo();
