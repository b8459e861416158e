// The commands of the command loop, the protocol's and the engine's own
// (perft, bench, d, eval, ...), each found by the first word of its line.
#pragma once

#include <istream>
#include <string>

class Engine;

// A handler gets the engine and the tokens after the command word; false
// ends the loop.
using CommandHandler = bool (*)(Engine& engine, std::istream& args);

// The handler of the command `word` names exactly, or nullptr.
CommandHandler findCommand(const std::string& word);
