// The UCI option table: values stored as text, converted on every read,
// and the one place that turns them into the typed values of a search.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "search/search_options.h"

struct EngineOption {
  EngineOption() = default;
  EngineOption(bool value, const char* type, uint64_t index);             // check or button
  EngineOption(int value, int minValue, int maxValue, uint64_t index);    // spin
  EngineOption(const char* value, uint64_t index);                        // string

  int intValue() const;
  bool boolValue() const { return currentValue == "true"; }
  std::string textValue() const { return currentValue; }
  // Stores `v` when it suits the type; else keeps the value and returns why
  // not (empty when stored). Spins take only whole numbers within range,
  // checks only true or false, strings any text but those two words, the
  // empty one included; any value but "false" presses a button.
  std::string setValue(const std::string& v);

  std::string defaultValue;
  std::string currentValue;
  std::string type;
  int minValue = 0;
  int maxValue = 0;
  uint64_t index = 0;
};

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class OptionTable {
 public:
  OptionTable();
  // Case-insensitive lookup; nullptr when absent.
  EngineOption* find(const std::string& name);
  // Readers use only the names of the table; an unknown name is a bug.
  EngineOption& operator[](const std::string& name);
  const EngineOption& operator[](const std::string& name) const;
  std::string optionsText() const;
  // Rebuilds every option at its default (tests); the second form takes the
  // processor count the machine-dependent defaults follow.
  void reset();
  void reset(int cpus);

 private:
  std::map<std::string, EngineOption, CaseInsensitiveLess> map_;
};

// Every value a search (and the "eval" command) works with, read from the
// table by name here and nowhere else.
SearchOptions readSearchOptions(const OptionTable& table);

// Text-to-long conversion as used for option and command numbers: leading
// white space, optional sign, digits up to the first non-digit; no digits
// gives 0; out of range saturates to the 32-bit bounds.
int parseIntLike(const std::string& text);
