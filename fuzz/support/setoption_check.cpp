#include "support/setoption_check.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "eval/weights.h"
#include "nnue/embedded_net.h"
#include "support/fuzz_engine.h"
#include "support/go_check.h"

namespace {

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct OptionModel {
  std::string type;
  int minValue = 0, maxValue = 0;
  std::string value;
};

// The table as the "uci" reply lists it: names in order with type and
// bounds, and the current values beside them.
std::map<std::string, OptionModel> snapshot(const OptionTable& table, const std::string& text,
                                           std::vector<std::string>& names) {
  std::map<std::string, OptionModel> model;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string lead = "option name ";
    if (line.rfind(lead, 0) != 0) continue;
    size_t typeAt = line.find(" type ");
    std::string name = line.substr(lead.size(), typeAt - lead.size());
    std::istringstream rest(line.substr(typeAt + 6));
    OptionModel m;
    rest >> m.type;
    std::string word;
    while (rest >> word) {
      if (word == "min") rest >> m.minValue;
      if (word == "max") rest >> m.maxValue;
    }
    m.value = table[name].textValue();
    names.push_back(name);
    model[name] = m;
  }
  return model;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + ' ') {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The value readers see for an option's text: leading white space, a sign,
// digits up to the first other character, saturated to 32 bits.
long long numberOf(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v;
}

// A spin's value is a sign and digits only.
bool wholeNumber(const std::string& v) {
  size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  return true;
}

// A button takes anything; a string anything but the words of a check, the
// empty text included.
bool accepts(const OptionModel& m, const std::string& v) {
  if (m.type == "button") return true;
  if (m.type == "string") return v != "true" && v != "false";
  if (v.empty()) return false;
  if ((m.type == "check") != (v == "true" || v == "false")) return false;
  return m.type != "spin" ||
         (wholeNumber(v) && numberOf(v) >= m.minValue && numberOf(v) <= m.maxValue);
}

std::string tableProblem(const OptionTable& table, const std::map<std::string, OptionModel>& model) {
  for (const auto& [name, m] : model) {
    const EngineOption& option = table[name];
    if (option.textValue() != m.value)
      return "\"" + name + "\" holds \"" + option.textValue() + "\", not \"" + m.value + "\"";
    if (m.type == "spin" && (option.intValue() < m.minValue || option.intValue() > m.maxValue))
      return "\"" + name + "\" reads as " + std::to_string(option.intValue()) + ", out of range";
    if ((m.type == "check" || m.type == "button") && m.value != "true" && m.value != "false")
      return "\"" + name + "\" holds a value of no boolean";
  }
  return "";
}

// True when output is one line that starts with `start` and ends with `end`
// (the line end included), with something between them.
bool oneLineBetween(const std::string& output, const std::string& start, const std::string& end) {
  return output.rfind(start, 0) == 0 && output.size() > start.size() + end.size() &&
         output.compare(output.size() - end.size(), std::string::npos, end) == 0 &&
         output.find('\n') == output.size() - 1;
}

// "EvalFile" answers every value with one line: the net chosen (no value is
// the built-in net), or refused with the reason and the net kept. Whether a
// file reads as a net is the reader's business, so either answer will do
// when its form is right; the option and the net in use follow it.
std::string netChoiceProblem(const std::string& output, const std::string& value,
                             std::string& stored, std::string& netInUse) {
  const std::string shown = value.empty() ? nnue::embeddedNetName() : value;
  const std::string lead = "info string EvalFile " + shown;
  if (output == lead + " chosen: the next search evaluates with it\n") {
    if (value == "true" || value == "false") return "printed \"" + output + "\" for a check's word";
    stored = value;
    netInUse = shown;
    return "";
  }
  return oneLineBetween(output, lead + " refused: ", "; the net stays " + netInUse + "\n")
             ? ""
             : "printed \"" + output + "\"";
}

}  // namespace

std::string checkSetoptionLines(const std::string& text) {
  std::unique_ptr<Engine> engine = makeFuzzEngine();
  OptionTable& options = engine->options();
  // The defaults are the same for every input.
  static const std::string table = options.optionsText();
  static std::vector<std::string> names;
  static const std::map<std::string, OptionModel> defaults = snapshot(options, table, names);
  static std::vector<std::string> lowerNames;
  if (lowerNames.empty())
    for (const std::string& n : names) lowerNames.push_back(lowerCase(n));
  std::map<std::string, OptionModel> model = defaults;
  std::string netInUse = nnue::embeddedNetName();

  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The words as the handler assembles them.
    const std::vector<std::string> words = wordsOf(line);
    std::string name = words.size() > 1 ? words[1] : "", value;
    size_t i = 2;
    for (; i < words.size() && words[i] != "value"; ++i) name += " " + words[i];
    if (i + 1 < words.size()) {
      value = words[i + 1];
      for (size_t j = i + 2; j < words.size(); ++j) value += " " + words[j];
    }
    std::string known;
    const std::string lowerName = lowerCase(name);
    for (size_t k = 0; k < names.size(); ++k)
      if (lowerNames[k] == lowerName) known = names[k];
    // Without the word "value" a check or a button is set to true.
    if (!known.empty() && i >= words.size() &&
        (model[known].type == "check" || model[known].type == "button"))
      value = "true";
    // "Hash" allocates the table at once: gigabytes an input would exceed
    // the fuzzer's memory limit, so larger values are sent as 64, parsed
    // and refused alike.
    if (known == "Hash" && accepts(model[known], value) && numberOf(value) > 64) {
      value = "64";
      line = "name " + name + " value 64";
    }
    // A refusal is one info string line naming the option as given, ending
    // with the value it keeps; "Clear Hash" clears at once and reads false.
    // EvalFile's answer depends on the file: its value follows the answer.
    const bool net = known == "EvalFile";
    std::string expectedOutput = known.empty() ? "No such option: " + name + "\n" : "";
    std::string refusalEnd;
    if (!known.empty() && !net && accepts(model[known], value))
      model[known].value = known == "Clear Hash" ? "false" : value;
    else if (!known.empty() && !net)
      refusalEnd = "; it stays " + model[known].value + "\n";

    engine->execute("setoption " + line);
    const std::string output = engine->takeOutput();
    std::string problem;
    if (net)
      problem = netChoiceProblem(output, value, model[known].value, netInUse);
    else if (refusalEnd.empty() ? output != expectedOutput
                           : !oneLineBetween(output, "info string " + name + " refused: ", refusalEnd))
      problem = "printed \"" + output + "\"";
    if (problem.empty() && !known.empty() && options[known].textValue() != model[known].value)
      problem = "\"" + known + "\" holds \"" + options[known].textValue() + "\", not \"" +
                model[known].value + "\"";
    if (!problem.empty()) return "after \"setoption " + line + "\": " + problem;
  }
  std::string problem = tableProblem(options, model);
  if (problem.empty() && options.optionsText() != table) problem = "the \"uci\" option lines changed";
  // What was stored must be readable by the parts that read it.
  const SearchOptions read = readSearchOptions(options);
  (void)buildEvalWeights(read.eval, White);
  (void)buildEvalWeights(read.eval, Black);
  if (problem.empty()) problem = checkBudgets(options, 200);
  return problem.empty() ? "" : "after the lines \"" + text + "\": " + problem;
}
