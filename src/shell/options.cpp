/*
 * Holds every option as text in a map and converts that text into the typed SearchOptions a search
 * works with. reset() fills the map and numbers the options, setValue() checks new text before
 * storing it, and intValue() and boolValue() convert the stored text at each read. The map sorts
 * by name, so optionsText() goes by the stored numbers to list the options in the order reset()
 * adds them. A name readSearchOptions() asks for must match one in reset(), apart from case, or
 * the program aborts.
 */
#include "shell/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "nnue/embedded_net.h"
#include "search/strength.h"
#include "system/processors.h"


int parseIntLike(const std::string& text) {
  // strtol on a 64-bit long saturates at the 64-bit bounds; narrowing must
  // saturate again so that "99999999999" reads as INT_MAX, not garbage.
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Copying defaultValue into currentValue relies on the header declaring defaultValue first:
// members are initialised in declaration order, whatever the order of this list.
EngineOption::EngineOption(bool value, const char* type, uint64_t index)
    : defaultValue(value ? "true" : "false"),
      currentValue(defaultValue),
      type(type),
      index(index) {}

EngineOption::EngineOption(int value, int minValue, int maxValue, uint64_t index)
    : defaultValue(std::to_string(value)),
      currentValue(defaultValue),
      type("spin"),
      minValue(minValue),
      maxValue(maxValue),
      index(index) {}

EngineOption::EngineOption(const char* value, uint64_t index)
    : defaultValue(value), currentValue(defaultValue), type("string"), index(index) {}

int EngineOption::intValue() const { return parseIntLike(currentValue); }

namespace {

// An optional sign and digits, nothing else: "64abc" or "" is no number.
bool isWholeNumber(const std::string& v) {
  // For an empty string v[0] is the terminating null character, so i stays 0 and equals the size.
  // A lone "-" gives 1 and 1, and is refused by the same test.
  size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  return true;
}

}  // namespace

std::string EngineOption::setValue(const std::string& v) {
  // A button has no value to give: interfaces send one anyway, and only
  // "false", the engine's own release after the work is done, presses none.
  if (type == "button") {
    currentValue = v == "false" ? "false" : "true";
    return "";
  }
  // The empty string is a string's value like any other (no book file).
  if (type == "string") {
    // A "setoption" without a value arrives as "true"; stored here, it would become a file name.
    if (v == "true" || v == "false") return "a string takes no " + v;
    currentValue = v;
    return "";
  }
  // Has to follow the string branch, where empty text is a legal value.
  if (v.empty()) return "no value given";
  // Checks take exactly "true"/"false"; no other type takes those words
  // ("setoption name X" without a value arrives as "true").
  bool booleanType = type == "check";
  bool booleanText = v == "true" || v == "false";
  if (booleanType && !booleanText) return v + " is neither true nor false";
  if (!booleanType && booleanText) return "a " + type + " takes no " + v;
  if (type == "spin") {
    if (!isWholeNumber(v)) return v + " is not a whole number";
    // Saturation keeps the range test honest: "99999999999" for Hash becomes INT_MAX, which is
    // above 8192 and refused, where a wrapped number might have passed.
    int n = parseIntLike(v);
    if (n < minValue || n > maxValue)
      return v + " is outside " + std::to_string(minValue) + " to " + std::to_string(maxValue);
  }
  // Stored as typed, not normalised: "+064" stays that text and intValue() reads it as 64.
  currentValue = v;
  return "";
}

// Names that differ only in case compare as not less in either direction, so the map treats "hash"
// and "Hash" as one key.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the cast, as plain char
    // may be signed.
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  // When one name is a prefix of the other, the shorter sorts first; equal lengths give false, as
  // a strict ordering requires.
  return a.size() < b.size();
}

OptionTable::OptionTable() { reset(); }

void OptionTable::reset() { reset(cpuCount()); }

void OptionTable::reset(int cpus) {
  map_.clear();
  auto add = [this](const char* name, EngineOption option) { map_[name] = option; };
  // Each option takes the next number, so the order of these calls is the order the interface
  // sees. Numbers must be unique: optionsText() stops at the first match, and a second option with
  // the same number would not be listed.
  uint64_t i = 0;
  add("Use Search Log", EngineOption(false, "check", i++));
  add("Search Log Filename", EngineOption("SearchLog.txt", i++));
  add("Book File", EngineOption("book.bin", i++));
  add("Best Book Move", EngineOption(false, "check", i++));
  add("Mobility (Middle Game)", EngineOption(100, 0, 200, i++));
  add("Mobility (Endgame)", EngineOption(100, 0, 200, i++));
  add("Passed Pawns (Middle Game)", EngineOption(100, 0, 200, i++));
  add("Passed Pawns (Endgame)", EngineOption(100, 0, 200, i++));
  add("Space", EngineOption(100, 0, 200, i++));
  add("Aggressiveness", EngineOption(100, 0, 200, i++));
  add("Cowardice", EngineOption(100, 0, 200, i++));
  add("Threads", EngineOption(1, 1, 32, i++));
  add("Hash", EngineOption(32, 4, 8192, i++));
  add("Clear Hash", EngineOption(false, "button", i++));
  add("Ponder", EngineOption(true, "check", i++));
  add("OwnBook", EngineOption(true, "check", i++));
  add("MultiPV", EngineOption(1, 1, 500, i++));
  add("Skill Level", EngineOption(20, 0, 20, i++));
  add("Emergency Move Horizon", EngineOption(40, 0, 50, i++));
  add("Emergency Base Time", EngineOption(200, 0, 30000, i++));
  add("Emergency Move Time", EngineOption(70, 0, 5000, i++));
  add("Minimum Thinking Time", EngineOption(20, 0, 5000, i++));
  add("UCI_Chess960", EngineOption(false, "check", i++));
  add("UCI_AnalyseMode", EngineOption(false, "check", i++));
  // Milliseconds the answer needs to reach the interface; every interface
  // and bot framework sets it.
  add("Move Overhead", EngineOption(10, 0, 5000, i++));
  add("Use NNUE", EngineOption(true, "check", i++));
  add("EvalFile", EngineOption(nnue::embeddedNetName(), i++));
  add("UCI_ShowWDL", EngineOption(false, "check", i++));
  add("UCI_LimitStrength", EngineOption(false, "check", i++));
  add("UCI_Elo", EngineOption(MinStrengthElo, MinStrengthElo, MaxStrengthElo, i++));

  // The defaults the interface sees follow the machine.
  if (cpus > 32) cpus = 32;
  if (cpus < 1) cpus = 1;
  // These assignments bypass setValue(), so the clamp above must agree with the 1 to 32 range
  // given to Threads: 64 processors give 32, and 0 gives 1.
  EngineOption& threads = map_["Threads"];
  threads.defaultValue = threads.currentValue = std::to_string(cpus);
}

// The pointer stays good while values change, but reset() clears the map and leaves it dangling.
EngineOption* OptionTable::find(const std::string& name) {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

// Unlike the operator of std::map, this never inserts: a misspelt name would otherwise create an
// option with empty text that reads as 0 or false.
EngineOption& OptionTable::operator[](const std::string& name) {
  EngineOption* option = find(name);
  if (!option) std::abort();  // a reader asked for a name the table never had
  return *option;
}

const EngineOption& OptionTable::operator[](const std::string& name) const {
  auto it = map_.find(name);
  if (it == map_.end()) std::abort();
  return it->second;
}

SearchOptions readSearchOptions(const OptionTable& table) {
  // The table is const here, so both helpers go through the const operator[] and its abort on an
  // unknown name.
  const auto number = [&table](const char* name) { return table[name].intValue(); };
  const auto flag = [&table](const char* name) { return table[name].boolValue(); };
  SearchOptions o;
  o.hash = number("Hash");
  o.multiPV = number("MultiPV");
  o.skillLevel = number("Skill Level");
  o.useSearchLog = flag("Use Search Log");
  o.searchLogFilename = table["Search Log Filename"].textValue();
  o.useNnue = flag("Use NNUE");
  o.showWdl = flag("UCI_ShowWDL");
  o.limitStrength = flag("UCI_LimitStrength");
  o.elo = number("UCI_Elo");

  o.threads = number("Threads");

  o.time.emergencyMoveHorizon = number("Emergency Move Horizon");
  o.time.emergencyBaseTime = number("Emergency Base Time");
  o.time.emergencyMoveTime = number("Emergency Move Time");
  o.time.minimumThinkingTime = number("Minimum Thinking Time");
  o.time.moveOverhead = number("Move Overhead");
  o.time.ponder = flag("Ponder");

  o.eval.mobilityMg = number("Mobility (Middle Game)");
  o.eval.mobilityEg = number("Mobility (Endgame)");
  o.eval.passedPawnsMg = number("Passed Pawns (Middle Game)");
  o.eval.passedPawnsEg = number("Passed Pawns (Endgame)");
  o.eval.space = number("Space");
  o.eval.aggressiveness = number("Aggressiveness");
  o.eval.cowardice = number("Cowardice");
  o.eval.analyseMode = flag("UCI_AnalyseMode");

  o.book.ownBook = flag("OwnBook");
  o.book.bookFile = table["Book File"].textValue();
  o.book.bestBookMove = flag("Best Book Move");
  return o;
}

// Each pass looks for the option with the next number. Every entry begins with a newline and none
// ends with one, so the caller supplies the final line break.
std::string OptionTable::optionsText() const {
  std::string text;
  for (uint64_t idx = 0; idx <= map_.size(); ++idx)
    for (const auto& [name, option] : map_) {
      if (option.index != idx) continue;
      text += "\noption name " + name + " type " + option.type;
      // This is the default, not the current value, so the list reads the same after a
      // "setoption".
      if (option.type != "button") text += " default " + option.defaultValue;
      if (option.type == "spin")
        text += " min " + std::to_string(option.minValue) + " max " +
                std::to_string(option.maxValue);
      break;
    }
  return text;
}
