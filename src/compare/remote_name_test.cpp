/*
 * Checks how an operand is divided into host and path, how words are quoted for a shell, and how
 * the command that starts the server is put together. The quoting checks do not compare against an
 * expected spelling: shell_words hands the quoted text to a real shell and returns the words that
 * shell arrived at. The last test uses the same helper in the part of the remote shell, on the
 * final word of serve_command.
 */
#include "compare/remote_name.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace compare {
namespace {

TEST(RemoteNameTest, HostIsWhatComesBeforeTheFirstColonWithoutASlash) {
  struct Case {
    const char* operand;
    bool remote;
    const char* host;
    const char* path;
  };
  // The first colon decides, even between brackets, so "[::1]:x" has the host "[". An empty path
  // is still a remote name, an empty host is not.
  const Case cases[] = {
      {"host:file", true, "host", "file"},
      {"user@host:/srv/disk.img", true, "user@host", "/srv/disk.img"},
      {"host:a:b", true, "host", "a:b"},
      {"host:", true, "host", ""},
      {"[::1]:x", true, "[", ":1]:x"},
      {"./a:b", false, "", ""},
      {"/abs/a:b", false, "", ""},
      {"dir/a:b", false, "", ""},
      {":file", false, "", ""},
      {"plain", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    std::optional<RemoteName> name = remote_name(c.operand);
    ASSERT_EQ(name.has_value(), c.remote);
    if (!name) continue;
    EXPECT_EQ(name->host, c.host);
    EXPECT_EQ(name->path, c.path);
  }
}

// What /bin/sh makes of a command line: the words it runs printf with, each ended by a 0.
std::string shell_words(const std::string& command) {
  // printf uses its format again for each further argument, so two words come out as two NUL-ended
  // strings. The script is quoted once more for popen, whose own shell takes that layer off before
  // the inner sh reads command.
  std::string script = "printf '%s\\0' " + command;
  // What a shell makes of the words is the point here.
  // NOLINTNEXTLINE(cert-env33-c)
  std::FILE* shell = ::popen(("sh -c " + shell_quoted(script)).c_str(), "r");
  EXPECT_NE(shell, nullptr);
  std::string out;
  char chunk[256];
  std::size_t got = 0;
  // The output holds NULs, so it is appended by the count fread returns, not as a C string.
  while ((got = std::fread(chunk, 1, sizeof chunk, shell)) > 0)
    out.append(chunk, got);
  ::pclose(shell);
  return out;
}

TEST(ShellQuotedTest, EveryWordReachesTheShellAsItIs) {
  const std::string words[] = {
      "plain",
      "two  blanks",
      "it's",
      "say \"hi\"",
      "a;echo INJECTED",
      "$(echo INJECTED)",
      "`echo INJECTED`",
      "line\nbreak",
      "-n",
      "--help",
      "*",
      "back\\slash",
      "$HOME",
      "",
      "'",
      "tab\there",
      "~root",
      "a|b&c>d<e",
  };
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    // A split, an expansion or a second command would change these bytes: "two  blanks" read as
    // two words would give "two", NUL, "blanks", NUL.
    EXPECT_EQ(shell_words(shell_quoted(word)), word + std::string(1, '\0'));
  }
}

TEST(SplitCommandTest, ReadsWordsAsAShellWould) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  };
  // Pieces that touch make one word, so 'x'"y"z is xyz, and '' counts as a word though it is
  // empty.
  const Case cases[] = {
      {"ssh", {"ssh"}},
      {"  ssh   -p 2222\t-i key ", {"ssh", "-p", "2222", "-i", "key"}},
      {"ssh -i 'my key' -o \"User=a b\"", {"ssh", "-i", "my key", "-o", "User=a b"}},
      {"ssh -o 'x'\"y\"z", {"ssh", "-o", "xyz"}},
      {"a\\ b \"q\\\"q\" ''", {"a b", "q\"q", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(split_command(c.command), c.words);
  }
}

TEST(CommandFaultTest, NoWordsOrAnOpenQuoteAreFaults) {
  struct Case {
    const char* command;
    const char* fault;
  };
  // A backslash at the very end is accepted. In the last case \" is an escaped character, so the
  // quote opened before the a stays open.
  const Case cases[] = {
      {"ssh -p 2222", ""},
      {"ssh -o 'a b' \"c\\\"d\"", ""},
      {"''", ""},
      {"a\\", ""},
      {"", "needs a command"},
      {" \t\n", "needs a command"},
      {"'ssh", "has an unterminated ' quote"},
      {"ssh -o \"User=a", "has an unterminated \" quote"},
      {"ssh \"a\\\"", "has an unterminated \" quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(command_fault(c.command), c.fault);
  }
}

TEST(ServeCommandTest, HostThenOneQuotedCommandAndBatchModeOnlyForSsh) {
  RemoteSettings settings;
  settings.rsh = "/usr/bin/ssh -p 2222";
  settings.program = "/opt/my duoscan";
  settings.batch = true;
  RemoteName name{"me@box", "-x $(y)"};
  std::vector<std::string> command = serve_command(settings, name);
  // Three words from rsh, two for the batch option, the host, and the remote command.
  ASSERT_EQ(command.size(), 7u);
  EXPECT_EQ(
      (std::vector<std::string>(command.begin(), command.begin() + 6)),
      (std::vector<std::string>{"/usr/bin/ssh", "-p", "2222", "-o", "BatchMode=yes", "me@box"}));
  // The remote shell runs the program with the path inside the option's own word.
  EXPECT_EQ(shell_words(command[6]), std::string("/opt/my duoscan\0--serve-file=-x $(y)\0", 37));

  // Batch mode is still on, but this shell is not ssh, so only its two words, the host and the
  // command remain.
  settings.rsh = "rsh-wrapper --fast";
  EXPECT_EQ(serve_command(settings, name).size(), 4u);
  settings.rsh = "ssh";
  settings.batch = false;
  EXPECT_EQ(serve_command(settings, name).size(), 3u);
}

}  // namespace
}  // namespace compare
