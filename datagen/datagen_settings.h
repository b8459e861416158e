// The command line of the data generator.
#pragma once

#include <string>
#include <vector>

#include "datagen/generator.h"

struct DatagenSettings {
  GeneratorSettings generator;
  std::string openingsPath;  // empty: the start position only
  std::vector<std::string> pgnPaths;  // convert these games instead of playing
};

// Fills `settings` from the arguments over the defaults it holds (the
// options given are added to those it has, replacing any of the same
// name). False, with `error` set, on an unknown or malformed argument;
// `help` when the usage was asked for.
bool parseDatagenSettings(int argc, char* argv[], DatagenSettings& settings, bool& help, std::string& error);
std::string datagenUsage();
