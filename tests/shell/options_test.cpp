#include <climits>
#include <sstream>

#include "shell_fixture.h"

namespace {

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

TEST(OptionNames, CompareWithoutCase) {
  CaseInsensitiveLess less;
  EXPECT_FALSE(less("Hash", "HASH"));
  EXPECT_FALSE(less("HASH", "Hash"));
  EXPECT_TRUE(less("Hash", "Hash Size"));  // a prefix is smaller
  EXPECT_TRUE(less("aB", "Ac"));
  EXPECT_TRUE(less("Z", "a") == false && less("a", "Z"));  // by lower case, not by code
  OptionTable table;
  EXPECT_EQ(table.find("hash"), table.find("HASH"));
  EXPECT_NE(table.find("hash"), nullptr);
  EXPECT_EQ(table.find("Has"), nullptr);
}

TEST(OptionTableDefaults, FollowTheProcessorCount) {
  struct Case {
    int cpus;
    const char* threads;
    const char* splitDepth;
  } cases[] = {{1, "1", "4"}, {4, "4", "4"}, {7, "7", "4"},    {8, "8", "7"},
               {12, "12", "7"}, {64, "32", "7"}, {0, "1", "4"}};
  OptionTable table;
  for (const Case& c : cases) {
    table.reset(c.cpus);
    EXPECT_EQ(table["Threads"].defaultValue, c.threads) << c.cpus;
    EXPECT_EQ(table["Threads"].currentValue, c.threads) << c.cpus;
    EXPECT_EQ(table["Minimum Split Depth"].defaultValue, c.splitDepth) << c.cpus;
    EXPECT_EQ(table["Minimum Split Depth"].currentValue, c.splitDepth) << c.cpus;
  }
}

TEST(OptionTableText, ListsEveryOptionInCreationOrder) {
  OptionTable table;
  table.reset(4);
  std::string text = table.optionsText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\n');
  EXPECT_NE(text.back(), '\n');

  std::istringstream lines(text.substr(1));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 28u);
  EXPECT_EQ(all[0], "option name Use Search Log type check default false");
  EXPECT_EQ(all[1], "option name Search Log Filename type string default SearchLog.txt");
  EXPECT_EQ(all[11], "option name Minimum Split Depth type spin default 4 min 4 max 7");
  EXPECT_EQ(all[13], "option name Threads type spin default 4 min 1 max 32");
  EXPECT_EQ(all[15], "option name Hash type spin default 32 min 4 max 8192");
  EXPECT_EQ(all[16], "option name Clear Hash type button");
  EXPECT_EQ(all[26], "option name UCI_AnalyseMode type check default false");
  // Options added later come after the first 27, which interfaces may know.
  EXPECT_EQ(all[27], "option name Move Overhead type spin default 10 min 0 max 5000");

  // Current values are never shown.
  table["Hash"].setValue("128");
  EXPECT_EQ(table.optionsText(), text);
}

TEST(OptionValues, ConvertOnEveryRead) {
  OptionTable table;
  EXPECT_EQ(table["Hash"].intValue(), 32);
  EXPECT_TRUE(table["Ponder"].boolValue());
  EXPECT_FALSE(table["Clear Hash"].boolValue());
  EXPECT_EQ(table["Book File"].textValue(), "book.bin");
  table["Hash"].setValue("64abc");
  EXPECT_EQ(table["Hash"].currentValue, "64abc");  // stored as typed
  EXPECT_EQ(table["Hash"].intValue(), 64);
}

// setoption lines and what they leave in the option they name.
class SetOptionTest : public ShellTest {};

TEST_F(SetOptionTest, AcceptsAndRejectsValues) {
  struct Case {
    const char* command;
    const char* option;
    const char* stored;
  } cases[] = {
      {"setoption name hash value 128", "Hash", "128"},
      {"setoption name HASH value 4", "Hash", "4"},
      {"setoption name Hash value 9000", "Hash", "32"},
      {"setoption name Hash value 2", "Hash", "32"},
      {"setoption name Hash value -5", "Hash", "32"},
      {"setoption name Hash value 99999999999999999999", "Hash", "32"},
      {"setoption name Hash value true", "Hash", "32"},
      {"setoption name Hash value", "Hash", "32"},  // no value means "true"
      {"setoption name Hash value 64abc", "Hash", "64abc"},
      {"setoption name Threads value 0", "Threads", nullptr},
      {"setoption name Threads value 32", "Threads", "32"},
      {"setoption name Ponder value TRUE", "Ponder", "true"},
      {"setoption name Ponder value False", "Ponder", "true"},
      {"setoption name Ponder value false", "Ponder", "false"},
      {"setoption name Ponder value 0", "Ponder", "true"},
      {"setoption name Book File value true", "Book File", "book.bin"},
      {"setoption name Book File value my book.bin", "Book File", "my book.bin"},
      {"setoption name Book File value  a   b ", "Book File", "a b"},
      {"setoption name Clear Hash", "Clear Hash", "true"},
      {"setoption name Clear Hash value false", "Clear Hash", "false"},
      {"setoption name Clear Hash value 1", "Clear Hash", "false"},
      {"setoption name Skill Level value x", "Skill Level", "x"},
      {"setoption name UCI_Chess960 value true", "UCI_Chess960", "true"},
      {"setoption   name   Use   Search   Log   value   true", "Use Search Log", "true"},
      {"setoption name Minimum Thinking Time value 5000", "Minimum Thinking Time", "5000"},
      {"setoption name Minimum Thinking Time value 5001", "Minimum Thinking Time", "20"},
  };
  for (const Case& c : cases) {
    Options.reset();
    std::string before = Options[c.option].currentValue;
    EXPECT_EQ(run(c.command), "") << c.command;
    EXPECT_EQ(Options[c.option].currentValue, c.stored ? c.stored : before) << c.command;
  }
  Options.reset();
  run("setoption name Skill Level value x");
  EXPECT_EQ(Options["Skill Level"].intValue(), 0);
}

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
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  EXPECT_EQ(Options["Hash"].currentValue, "32");
}

}  // namespace
