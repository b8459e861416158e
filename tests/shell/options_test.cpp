/*
 * Checks the engine's options from raw text to the values the search reads. Integer parsing and
 * name order come first, then the table's defaults, its printed list and its stored strings. The
 * fixture tests send whole setoption lines and compare both the reply and what stays in the table,
 * and the last test follows options into SearchOptions. Tables and the fixture's options are reset
 * between cases that change them, because a value set by one case would otherwise become the
 * starting point of the next.
 */
#include <climits>
#include <sstream>

#include "nnue/embedded_net.h"
#include "search/strength.h"
#include "shell_fixture.h"

namespace {

// Bad text gives 0 and too large a number gives the nearest int limit, so there is no error
// result. Parsing stops at the first character that doesn't fit: "64abc" gives 64, and "- 5" gives
// 0 because a space follows the sign. The 23-digit rows exceed 64-bit integers too, so a wider
// accumulator alone would not pass them.
TEST(ParseIntLike, ReadsLeadingDigitsAndSaturates) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"  \t 42", 42},
      {"+7", 7},
      {"-13", -13},
      {"64abc", 64},
      {"- 5", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(parseIntLike(c.text), c.value) << '"' << c.text << '"';
}

// Lookup by name rests on this order: two names count as the same when neither is less than the
// other.
TEST(OptionNames, CompareWithoutCase) {
  CaseInsensitiveLess less;
  // Both directions are needed. One false result alone would also fit "Hash" being greater than
  // "HASH".
  EXPECT_FALSE(less("Hash", "HASH"));
  EXPECT_FALSE(less("HASH", "Hash"));
  EXPECT_TRUE(less("Hash", "Hash Size"));  // a prefix is smaller
  // The first letters tie once case is dropped, then b comes before c. By character code the
  // answer would be the opposite, as 'A' is 65 and 'a' is 97.
  EXPECT_TRUE(less("aB", "Ac"));
  EXPECT_TRUE(less("Z", "a") == false && less("a", "Z"));  // by lower case, not by code
  OptionTable table;
  // Equal pointers mean one entry is found under both spellings. Two null results would be equal
  // as well, so the next check rules that out.
  EXPECT_EQ(table.find("hash"), table.find("HASH"));
  EXPECT_NE(table.find("hash"), nullptr);
  // An exact name is required apart from case, so the start of "Hash" finds nothing.
  EXPECT_EQ(table.find("Has"), nullptr);
}

// The Threads default is the processor count held within 1 to 32: 64 processors give 32, and a
// count of 0 still gives 1.
TEST(OptionTableDefaults, FollowTheProcessorCount) {
  struct Case {
    int cpus;
    const char* threads;
  } cases[] = {{1, "1"}, {4, "4"}, {12, "12"}, {64, "32"}, {0, "1"}};
  OptionTable table;
  for (const Case& c : cases) {
    // The same table is reused, so reset must overwrite what the previous count left: after 64 the
    // value 32 has to go down to 1 for a count of 0.
    table.reset(c.cpus);
    EXPECT_EQ(table["Threads"].defaultValue, c.threads) << c.cpus;
    EXPECT_EQ(table["Threads"].currentValue, c.threads) << c.cpus;
  }
}

TEST(OptionTableText, ListsEveryOptionInCreationOrder) {
  OptionTable table;
  // A fixed count of 4 keeps the Threads line the same on every machine.
  table.reset(4);
  std::string text = table.optionsText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\n');
  EXPECT_NE(text.back(), '\n');

  // The leading newline is dropped first. Left in, it would yield an empty first line and shift
  // every index below by one.
  std::istringstream lines(text.substr(1));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // This stops the test on a mismatch, since the fixed indices up to 29 would read past the end of
  // a shorter list. Adding an option means raising the count here.
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all[0], "option name Use Search Log type check default false");
  EXPECT_EQ(all[1], "option name Search Log Filename type string default SearchLog.txt");
  EXPECT_EQ(all[11], "option name Threads type spin default 4 min 1 max 32");
  EXPECT_EQ(all[12], "option name Hash type spin default 32 min 4 max 8192");
  EXPECT_EQ(all[13], "option name Clear Hash type button");
  EXPECT_EQ(all[23], "option name UCI_AnalyseMode type check default false");
  // Options added later come after the first 24, which interfaces may know.
  EXPECT_EQ(all[24], "option name Move Overhead type spin default 10 min 0 max 5000");
  EXPECT_EQ(all[25], "option name Use NNUE type check default true");
  EXPECT_EQ(all[26], std::string("option name EvalFile type string default ") +
                         nnue::embeddedNetName());
  EXPECT_EQ(all[27], "option name UCI_ShowWDL type check default false");
  EXPECT_EQ(all[28], "option name UCI_LimitStrength type check default false");
  EXPECT_EQ(all[29], "option name UCI_Elo type spin default " + std::to_string(MinStrengthElo) +
                         " min " + std::to_string(MinStrengthElo) + " max " +
                         std::to_string(MaxStrengthElo));

  // Current values are never shown.
  table["Hash"].setValue("128");
  EXPECT_EQ(table.optionsText(), text);
}

// The table holds text and the typed getters parse it when called, so "+64" reads as 64 while the
// stored string keeps its plus sign.
TEST(OptionValues, ConvertOnEveryRead) {
  OptionTable table;
  EXPECT_EQ(table["Hash"].intValue(), 32);
  EXPECT_TRUE(table["Ponder"].boolValue());
  EXPECT_FALSE(table["Clear Hash"].boolValue());
  EXPECT_EQ(table["Book File"].textValue(), "book.bin");
  table["Hash"].setValue("+64");
  EXPECT_EQ(table["Hash"].currentValue, "+64");  // stored as typed
  EXPECT_EQ(table["Hash"].intValue(), 64);
}

// setoption lines and what they leave in the option they name.
class SetOptionTest : public ShellTest {};

// Each row is one command run on freshly reset options. For "Hash value 9000" the table holds "32"
// before, the reply must be "info string Hash refused: 9000 is outside 4 to 8192; it stays 32",
// and "32" must still be stored.
TEST_F(SetOptionTest, AcceptsAndRejectsValues) {
  // A refused value is answered on one info string line and leaves the old
  // value (nullptr: the machine's default) in place.
  struct Case {
    const char* command;
    const char* option;
    // Text is compared exactly as stored, so a row shows clean-up too: "  a   b " ends up as "a
    // b".
    const char* stored;
    // Only the middle of the reply; the loop adds the prefix and the ending. With nullptr the
    // command must print nothing at all.
    const char* refusal;
  } cases[] = {
      {"setoption name hash value 128", "Hash", "128", nullptr},
      {"setoption name HASH value 4", "Hash", "4", nullptr},
      {"setoption name Hash value 9000", "Hash", "32", "Hash refused: 9000 is outside 4 to 8192"},
      {"setoption name Hash value 2", "Hash", "32", "Hash refused: 2 is outside 4 to 8192"},
      {"setoption name Hash value -5", "Hash", "32", "Hash refused: -5 is outside 4 to 8192"},
      {"setoption name Hash value 99999999999999999999", "Hash", "32",
       "Hash refused: 99999999999999999999 is outside 4 to 8192"},
      {"setoption name Hash value true", "Hash", "32", "Hash refused: a spin takes no true"},
      {"setoption name Hash value", "Hash", "32", "Hash refused: no value given"},
      {"setoption name Hash", "Hash", "32", "Hash refused: no value given"},
      {"setoption name Hash value 64abc", "Hash", "32",
       "Hash refused: 64abc is not a whole number"},
      {"setoption name Hash value +64", "Hash", "+64", nullptr},
      {"setoption name Threads value 0", "Threads", nullptr,
       "Threads refused: 0 is outside 1 to 32"},
      {"setoption name Threads value 32", "Threads", "32", nullptr},
      {"setoption name Ponder value TRUE", "Ponder", "true",
       "Ponder refused: TRUE is neither true nor false"},
      {"setoption name Ponder value false", "Ponder", "false", nullptr},
      {"setoption name Ponder value 0", "Ponder", "true",
       "Ponder refused: 0 is neither true nor false"},
      {"setoption name Book File value true", "Book File", "book.bin",
       "Book File refused: a string takes no true"},
      {"setoption name Book File value my book.bin", "Book File", "my book.bin", nullptr},
      // The empty string: no book.
      {"setoption name Book File value", "Book File", "", nullptr},
      {"setoption name Book File value   ", "Book File", "", nullptr},
      {"setoption name Book File", "Book File", "", nullptr},
      {"setoption name Search Log Filename value", "Search Log Filename", "", nullptr},
      {"setoption name Ponder value", "Ponder", "true", "Ponder refused: no value given"},
      {"setoption name Ponder", "Ponder", "true", nullptr},
      {"setoption name Book File value  a   b ", "Book File", "a b", nullptr},
      {"setoption name Clear Hash", "Clear Hash", "false", nullptr},  // cleared at once
      {"setoption name Clear Hash value false", "Clear Hash", "false", nullptr},
      // A button ignores a value: these press it, and it is cleared at once.
      {"setoption name Clear Hash value 1", "Clear Hash", "false", nullptr},
      {"setoption name Clear Hash value x", "Clear Hash", "false", nullptr},
      {"setoption name Clear Hash value", "Clear Hash", "false", nullptr},
      {"setoption name Skill Level value abc", "Skill Level", "20",
       "Skill Level refused: abc is not a whole number"},
      {"setoption name Skill Level value -", "Skill Level", "20",
       "Skill Level refused: - is not a whole number"},
      {"setoption name UCI_Chess960 value true", "UCI_Chess960", "true", nullptr},
      {"setoption   name   Use   Search   Log   value   true", "Use Search Log", "true", nullptr},
      {"setoption name Minimum Thinking Time value 5000", "Minimum Thinking Time", "5000", nullptr},
      {"setoption name Minimum Thinking Time value 5001", "Minimum Thinking Time", "20",
       "Minimum Thinking Time refused: 5001 is outside 0 to 5000"},
  };
  for (const Case& c : cases) {
    // Without this the "4" accepted by an earlier row would still be in place when the 9000 row
    // expects "32".
    options.reset();
    // Taken as a copy after the reset and before the command runs, because both the expected reply
    // and the fallback below need the old value.
    std::string before = options[c.option].currentValue;
    const std::string reply =
        c.refusal ? std::string("info string ") + c.refusal + "; it stays " + before + "\n" : "";
    EXPECT_EQ(run(c.command), reply) << c.command;
    // A null stored value falls back to the one read before the command, which is how the Threads
    // row avoids naming a number that depends on the machine.
    EXPECT_EQ(options[c.option].currentValue, c.stored ? c.stored : before) << c.command;
  }
}

// The reply repeats the name in the case it was typed, and an absent name gives an empty one. The
// name is taken whole, up to "value", so "Hash Size" is not cut down to "Hash".
TEST_F(SetOptionTest, UnknownNamesAreReported) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"setoption name NoSuch value 1", "No such option: NoSuch\n"},
      {"setoption name no such value 1", "No such option: no such\n"},
      {"setoption name Hash Size value 64", "No such option: Hash Size\n"},
      {"setoption", "No such option: \n"},
      {"setoption name", "No such option: \n"},
      // The split-point search's options, gone with it.
      {"setoption name Minimum Split Depth value 4", "No such option: Minimum Split Depth\n"},
      {"setoption name Maximum Number of Threads per Split Point value 5",
       "No such option: Maximum Number of Threads per Split Point\n"},
      {"setoption name Use Sleeping Threads value true", "No such option: Use Sleeping Threads\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // Shows that the "Hash Size value 64" row did not reach the Hash option.
  EXPECT_EQ(options["Hash"].currentValue, "32");
}

// Every option reaches its typed field, so a name changed in the table but
// not in the reader (or the other way round) fails here.
TEST(SearchOptionsFromTheTable, EveryOptionReachesItsField) {
  OptionTable table;
  table.reset(1);
  // The table's defaults and the struct's own initial values are written in two places and must
  // agree. The reset to one processor matters here, because the Threads default follows the count.
  EXPECT_TRUE(readSearchOptions(table) == SearchOptions{});
  using Set = void (*)(SearchOptions&);
  struct Case {
    const char* name;
    // Choose a value that differs from the option's default. With the default itself the row would
    // pass even if the reader ignored the option.
    const char* value;
    // Makes the one change to a default SearchOptions that the option should cause. The lambdas
    // capture nothing, so they convert to this plain function pointer.
    Set expect;
  } cases[] = {
      {"Hash", "64", [](SearchOptions& o) { o.hash = 64; }},
      {"MultiPV", "3", [](SearchOptions& o) { o.multiPV = 3; }},
      {"Skill Level", "7", [](SearchOptions& o) { o.skillLevel = 7; }},
      {"Use Search Log", "true", [](SearchOptions& o) { o.useSearchLog = true; }},
      {"Search Log Filename", "x.txt", [](SearchOptions& o) { o.searchLogFilename = "x.txt"; }},
      {"Use NNUE", "false", [](SearchOptions& o) { o.useNnue = false; }},
      {"UCI_ShowWDL", "true", [](SearchOptions& o) { o.showWdl = true; }},
      {"UCI_LimitStrength", "true", [](SearchOptions& o) { o.limitStrength = true; }},
      {"UCI_Elo", "2100", [](SearchOptions& o) { o.elo = 2100; }},
      {"Threads", "6", [](SearchOptions& o) { o.threads = 6; }},
      {"Emergency Move Horizon", "30", [](SearchOptions& o) { o.time.emergencyMoveHorizon = 30; }},
      {"Emergency Base Time", "300", [](SearchOptions& o) { o.time.emergencyBaseTime = 300; }},
      {"Emergency Move Time", "80", [](SearchOptions& o) { o.time.emergencyMoveTime = 80; }},
      {"Minimum Thinking Time", "25", [](SearchOptions& o) { o.time.minimumThinkingTime = 25; }},
      {"Move Overhead", "15", [](SearchOptions& o) { o.time.moveOverhead = 15; }},
      {"Ponder", "false", [](SearchOptions& o) { o.time.ponder = false; }},
      {"Mobility (Middle Game)", "11", [](SearchOptions& o) { o.eval.mobilityMg = 11; }},
      {"Mobility (Endgame)", "12", [](SearchOptions& o) { o.eval.mobilityEg = 12; }},
      {"Passed Pawns (Middle Game)", "13", [](SearchOptions& o) { o.eval.passedPawnsMg = 13; }},
      {"Passed Pawns (Endgame)", "14", [](SearchOptions& o) { o.eval.passedPawnsEg = 14; }},
      {"Space", "15", [](SearchOptions& o) { o.eval.space = 15; }},
      {"Aggressiveness", "16", [](SearchOptions& o) { o.eval.aggressiveness = 16; }},
      {"Cowardice", "17", [](SearchOptions& o) { o.eval.cowardice = 17; }},
      {"UCI_AnalyseMode", "true", [](SearchOptions& o) { o.eval.analyseMode = true; }},
      {"OwnBook", "false", [](SearchOptions& o) { o.book.ownBook = false; }},
      {"Book File", "b.bin", [](SearchOptions& o) { o.book.bookFile = "b.bin"; }},
      {"Best Book Move", "true", [](SearchOptions& o) { o.book.bestBookMove = true; }},
  };
  for (const Case& c : cases) {
    // Leaves exactly one option away from its default in each case.
    table.reset(1);
    // Stops with the option's name if the table lacks it, before the pointer is dereferenced on
    // the next line.
    ASSERT_NE(table.find(c.name), nullptr) << c.name;
    table.find(c.name)->setValue(c.value);
    SearchOptions expected;
    c.expect(expected);
    // Whole structs are compared, so a value that lands in the wrong field fails as well as one
    // that is lost: "Space" at 15 must change eval.space and leave time.moveOverhead alone.
    EXPECT_TRUE(readSearchOptions(table) == expected) << c.name;
  }
}

}  // namespace
