// Where the programs built beside this one are: the match driver and the
// data generator start the engine from their own directory by default.
#pragma once

#include <string>

// The path of `name` in the directory of the running program ("./name"
// when that directory cannot be read).
std::string programBeside(const std::string& name);
