// The bash completion, loaded with bash-completion into a bash: the options wherever they
// stand, file names for the two first words, then the switches, and nothing inside a
// switch's value.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "install/shell.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace install_test {
namespace {

// The words readline makes of a command line: blanks separate them, and each ':' or '='
// stands as a word of its own; a line that ends in a blank has an empty last word.
std::vector<std::string> readline_words(const std::string& line) {
  std::vector<std::string> words(1);
  for (char ch : line) {
    if (ch == ' ') {
      if (!words.back().empty()) words.emplace_back();
    } else if (ch == ':' || ch == '=') {
      if (!words.back().empty()) words.emplace_back();
      words.back() = ch;
      words.emplace_back();
    } else {
      if (words.back() == ":" || words.back() == "=") words.emplace_back();
      words.back() += ch;
    }
  }
  return words;
}

struct Offer {
  std::set<std::string> words;
  std::string options;  // what the completion asked compopt for, "-o nospace" say
};

// What the completion offers for the line, the cursor at its end, in dir. compopt works
// only inside readline's own completion, so a stand-in records what it is asked.
Offer offers(const e2e::TempDir& dir, const std::string& line) {
  std::vector<std::string> words = readline_words(line);
  // A ':' or '=' ends its word only when something follows it on the line.
  if (words.size() > 1 && words.back().empty() && line.back() != ' ') words.pop_back();
  std::string array;
  for (const std::string& word : words)
    array += shell_word(word) + " ";
  std::string cur = words.back();
  std::string prev = words.size() > 1 ? words[words.size() - 2] : "";
  std::string script =
      "source " + shell_word(DUOSCAN_BASH_COMPLETION) + "; source " +
      shell_word(DUOSCAN_COMPLETION) + "; cd " + shell_word(dir.path()) +
      "; COMP_LINE=" + shell_word(line) + "; COMP_POINT=${#COMP_LINE}" + "; COMP_WORDS=(" + array +
      "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_TYPE=9; COMP_KEY=9" +
      "; compopt() { local IFS=' '; options+=\"$* \"; }" + "; _duoscan duoscan " + shell_word(cur) +
      " " + shell_word(prev) + "; printf '%s\\n' \"options: $options\" \"${COMPREPLY[@]}\"";
  ShellResult result = run_shell(shell_word(DUOSCAN_BASH) + " --norc --noprofile -c " +
                                 shell_word(script) + " 2>&1");
  EXPECT_EQ(result.status, 0) << result.output;
  Offer offer;
  std::vector<std::string> lines = lines_of(result.output);
  if (lines.empty()) return offer;
  offer.options = lines.front().substr(lines.front().find(':') + 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) offer.words.insert(lines[i]);
  }
  return offer;
}

struct CompletionCase {
  const char* line;
  std::set<std::string> offered;
};

TEST(Completion, OffersTheOptionsFilesForTwoNamesThenTheSwitches) {
  e2e::TempDir dir;
  dir.make_file("old.bin", "a");
  dir.make_file("new.bin", "b");
  dir.make_file("notes.txt", "c");
  dir.make_file("a:b.bin", "d");
  dir.make_directory("sub");
  const std::set<std::string> switches = {"/S:", "/E:", "/P:"};
  const std::set<std::string> names = {"old.bin", "new.bin", "notes.txt", "a:b.bin", "sub"};
  const std::set<std::string> options = {
      "--help",     "--version",     "--exit-code", "--quiet",           "--format=",
      "--progress", "--no-progress", "--rsh=",      "--remote-duoscan=", "--timeout=",
      "--",         "--silent",      "--bytes=",    "--ignore-initial=", "--map",
      "--map-svg=", "--summary",     "--color=",    "--context="};
  const CompletionCase cases[] = {
      {"duoscan ", {"old.bin", "new.bin", "notes.txt", "a:b.bin", "sub"}},
      // Readline puts the offer after the colon, the name's last word break.
      {"duoscan a:", {"b.bin"}},
      {"duoscan n", {"new.bin", "notes.txt"}},
      {"duoscan old.bin ", {"old.bin", "new.bin", "notes.txt", "a:b.bin", "sub"}},
      {"duoscan old.bin ne", {"new.bin"}},
      {"duoscan old.bin new.bin ", switches},
      {"duoscan old.bin new.bin /", switches},
      {"duoscan old.bin new.bin /e", {"/E:"}},
      {"duoscan old.bin new.bin /S:10 ", switches},
      {"duoscan old.bin new.bin /S:10 /P:20 /", switches},
      {"duoscan old.bin new.bin /S:", {}},
      {"duoscan old.bin new.bin /E:&H", {}},
      {"duoscan old.bin new.bin n", {}},
      // Options wherever they stand; they are not counted among the names.
      {"duoscan --", options},
      {"duoscan --q", {"--quiet"}},
      {"duoscan old.bin new.bin /S:10 --e", {"--exit-code"}},
      {"duoscan --quiet ", names},
      // Short options are not names either; -n and -i take the next word as their value.
      {"duoscan -n 100 old.bin ", names},
      {"duoscan -sn 100 old.bin new.bin ", switches},
      {"duoscan -i 0:2 -q old.bin new.bin ", switches},
      {"duoscan --sil", {"--silent"}},
      // "-" alone is a name: standard input.
      {"duoscan - old.bin ", switches},
      {"duoscan --quiet old.bin --exit-code ", names},
      {"duoscan --quiet old.bin --exit-code new.bin ", switches},
      {"duoscan --format json old.bin ", names},
      {"duoscan --format=", {"plain", "json", "ranges", "hex"}},
      {"duoscan old.bin --format=r", {"ranges"}},
      {"duoscan old.bin --format ", {"plain", "json", "ranges", "hex"}},
      {"duoscan --format=h", {"hex"}},
      {"duoscan --color=", {"auto", "always", "never"}},
      {"duoscan --color=a", {"auto", "always"}},
      {"duoscan --su", {"--summary"}},
      {"duoscan --ma", {"--map", "--map-svg="}},
      {"duoscan --co", {"--color=", "--context="}},
      // The value of an option written apart from it is not a name.
      {"duoscan --map-svg n", {"new.bin", "notes.txt"}},
      {"duoscan --map-svg map.svg old.bin ", names},
      {"duoscan --context 3 --timeout 9 old.bin new.bin ", switches},
      {"duoscan --rsh ssh --remote-duoscan bin/duoscan old.bin ", names},
      {"duoscan --timeout ", {}},
      {"duoscan --bytes ", {}},
      {"duoscan --ignore-initial 0:2 old.bin ", names},
      // --color takes its value only after "=": a word after it is a name.
      {"duoscan --color old.bin ", names},
      // After "--" every word is a name or a switch, one that begins with "--" too.
      {"duoscan -- --", {}},
      {"duoscan -- --quiet ", names},
      {"duoscan -- old.bin new.bin ", switches},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.line);
    Offer offer = offers(dir, c.line);
    EXPECT_EQ(offer.words, c.offered);
    // A switch is offered without the blank after it, for its value to follow.
    if (c.offered == switches || c.offered == std::set<std::string>{"--format="}) {
      EXPECT_NE(offer.options.find("-o nospace"), std::string::npos) << offer.options;
    }
  }
}

// An option as duoscan --help lists it: "--bytes=LIMIT" is {"--bytes", required},
// "--map[=COLSxROWS]" {"--map", optional}.
struct HelpOption {
  std::string name;
  enum Value { none, optional, required } value = none;
};

// The options duoscan --help lists, long and short, from the column of names: a line that
// begins with "-" within the first columns, its names up to two blanks or the line's end,
// one from the next by ", ".
std::vector<HelpOption> help_options() {
  e2e::RunRequest asked;
  asked.arguments = {"--help"};
  e2e::RunResult help = e2e::run_duoscan(asked);
  EXPECT_EQ(help.exit_status, 0);
  std::vector<HelpOption> options;
  for (const std::string& line : lines_of(help.output)) {
    std::size_t start = line.find_first_not_of(' ');
    // The text of an option that goes on in a line of its own starts much further right;
    // a blank line has no start (npos).
    if (start > 8 || line[start] != '-') continue;
    std::string names = line.substr(start, line.find("  ", start) - start);
    std::size_t at = 0;
    while (at < names.size()) {
      std::size_t end = names.find(", ", at);
      if (end == std::string::npos) end = names.size();
      std::string name = names.substr(at, end - at);
      HelpOption option;
      std::size_t value = name.find_first_of("[=");
      if (value != std::string::npos) {
        option.value = name[value] == '[' ? HelpOption::optional : HelpOption::required;
        name.resize(value);
      }
      option.name = name;
      options.push_back(option);
      at = end + 2;
    }
    // A short option takes a value when its long form does: "-n, --bytes=LIMIT".
    for (std::size_t i = options.size() - 1; i > 0 && options[i - 1].name.size() == 2; --i) {
      if (options[i].value != HelpOption::none) options[i - 1].value = options[i].value;
    }
  }
  return options;
}

// The completion offers the long options --help lists, and only those (so the hidden
// ones stay out): an option whose value is required with its "=", one that takes none
// without; one whose value is optional either way.
TEST(Completion, OffersEveryLongOptionTheHelpLists) {
  e2e::TempDir dir;
  std::vector<HelpOption> listed = help_options();
  ASSERT_GT(listed.size(), 10u);
  std::set<std::string> offered_names;
  for (const std::string& word : offers(dir, "duoscan --").words) {
    offered_names.insert(word.ends_with('=') ? word.substr(0, word.size() - 1) : word);
    if (word == "--") continue;
    for (const HelpOption& option : listed) {
      if (word == option.name) {
        EXPECT_NE(option.value, HelpOption::required) << word;
      } else if (word == option.name + "=") {
        EXPECT_NE(option.value, HelpOption::none) << word;
      }
    }
  }
  std::set<std::string> listed_names;
  for (const HelpOption& option : listed) {
    if (option.name.starts_with("--")) listed_names.insert(option.name);
  }
  EXPECT_EQ(offered_names, listed_names);
}

// An option whose value is required takes the next word for it when written apart from
// it, as the command line reads it: that word is not one of the two names.
TEST(Completion, TheValueOfAnOptionWrittenApartIsNotAName) {
  e2e::TempDir dir;
  dir.make_file("old.bin", "a");
  dir.make_file("new.bin", "b");
  const std::set<std::string> names = {"old.bin", "new.bin"};
  std::size_t with_values = 0;
  for (const HelpOption& option : help_options()) {
    if (option.value != HelpOption::required) continue;
    ++with_values;
    SCOPED_TRACE(option.name);
    EXPECT_EQ(offers(dir, "duoscan " + option.name + " 1 old.bin ").words, names);
    EXPECT_EQ(offers(dir, "duoscan old.bin " + option.name + " 1 ").words, names);
  }
  EXPECT_GE(with_values, 8u);
}

// bash-completion finds the file where the install puts it, by the command's name.
TEST(Completion, InstalledFileIsWhereBashCompletionLooks) {
  e2e::TempDir destdir;
  install_build_tree(destdir.path(), "/usr/local");
  std::string share = destdir.path() + "/usr/local/share";
  std::string script = "XDG_DATA_DIRS=" + shell_word(share) + "; source " +
                       shell_word(DUOSCAN_BASH_COMPLETION) +
                       "; __load_completion duoscan; complete -p duoscan" +
                       "; shopt -s extdebug; declare -F _duoscan";
  ShellResult result = run_shell(shell_word(DUOSCAN_BASH) + " --norc --noprofile -c " +
                                 shell_word(script) + " 2>&1");
  EXPECT_EQ(result.status, 0) << result.output;
  // The function comes from the installed file ("_duoscan <line> <file>"), not from a copy
  // elsewhere on the system.
  std::vector<std::string> lines = lines_of(result.output);
  ASSERT_EQ(lines.size(), 2u) << result.output;
  EXPECT_EQ(lines[0], "complete -F _duoscan duoscan");
  std::string file = " " + share + "/bash-completion/completions/duoscan";
  EXPECT_EQ(lines[1].rfind("_duoscan ", 0), 0u) << lines[1];
  EXPECT_TRUE(lines[1].size() > file.size() &&
              lines[1].compare(lines[1].size() - file.size(), file.size(), file) == 0)
      << lines[1];
}

}  // namespace
}  // namespace install_test
