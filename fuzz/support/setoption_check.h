// "setoption" lines of any text, and the option readers after them.
#pragma once

#include <string>

// Empty when each line (the words after "setoption") changes just what its
// words ask: the name up to "value", the value after it ("true" when there
// is none), stored only when the option exists and the value suits its type
// and range, "No such option: " and the name printed otherwise; when the
// table keeps its options, their order and defaults, every value readable
// within its type; and when the evaluation weights and the time budget can
// be read from whatever was stored.
std::string checkSetoptionLines(const std::string& text);
