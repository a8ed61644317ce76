// End to end: files on another host, reached through a real OpenSSH server that the test
// starts on 127.0.0.1. A remote run reports exactly what a local run of the same pair
// reports, in every format; every fault of the link ends the run with status 2 and one
// line on standard error; no name reaches the remote shell as anything but a name.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/duoscan_test.h"
#include "support/read_faults.h"
#include "support/ssh_server.h"

namespace e2e {
namespace {

// Bytes that look random, the same on every run.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The classic report without its file-name line, which shows the names as given.
std::string without_name_line(std::string text) {
  std::size_t start = text.find("Now Comparing... '");
  if (start == std::string::npos) return text;
  std::size_t end = text.find("\r\n\r\n", start);
  if (end == std::string::npos) return text;
  return text.erase(start, end + 4 - start);
}

class RemoteTest : public DuoscanTest {
 protected:
  void SetUp() override { server = std::make_unique<SshServer>(); }

  // The options that reach the test's server and run the built duoscan there.
  std::vector<std::string> remote_options() const {
    return {"--rsh=" + server->rsh(), std::string("--remote-duoscan=") + DUOSCAN_BINARY};
  }

  RunResult run_remote(std::vector<std::string> options, std::vector<std::string> words) {
    std::vector<std::string> arguments = remote_options();
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), words.begin(), words.end());
    return run_to_its_end(request(arguments));
  }

  std::unique_ptr<SshServer> server;
};

// A remote shell or a remote name that cannot be what was meant: refused before any
// connection, or (a name that was a local file's) told how to name the local file.
struct RefusalCase {
  const char* name;
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  std::string errors;
  int status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string try_help = "Try 'duoscan --help'.\n";

const RefusalCase refusal_cases[] = {
    {"an empty --rsh",
     {},
     {"-q", "--rsh=", "one.bin", "h:/x"},
     "duoscan: option '--rsh' needs a command\n" + try_help,
     2},
    {"a blank --rsh",
     {},
     {"-q", "--rsh", " \t", "one.bin", "h:/x"},
     "duoscan: option '--rsh' needs a command\n" + try_help,
     2},
    {"an unterminated quote in --rsh",
     {},
     {"-q", "--rsh='ssh", "one.bin", "h:/x"},
     "duoscan: option '--rsh' has an unterminated ' quote\n" + try_help,
     2},
    {"an unterminated quote in DUOSCAN_RSH",
     {"DUOSCAN_RSH=ssh \"-p"},
     {"-q", "one.bin", "h:/x"},
     "duoscan: DUOSCAN_RSH has an unterminated \" quote\n",
     2},
    {"a blank DUOSCAN_RSH",
     {"DUOSCAN_RSH= "},
     {"-q", "one.bin", "h:/x"},
     "duoscan: DUOSCAN_RSH needs a command\n",
     2},
    // The environment's remote shell matters only to a remote file.
    {"a wrong DUOSCAN_RSH, local files", {"DUOSCAN_RSH='"}, {"-q", "one.bin", "one.bin"}, "", 0},
    {"an empty user",
     {},
     {"-q", "--rsh=false", "@h:x", "one.bin"},
     "duoscan: cannot open '@h:x': @h: the user name before '@' is empty\n",
     2},
    {"an empty host after the user",
     {},
     {"-q", "--rsh=false", "one.bin", "u@:x"},
     "duoscan: cannot open 'u@:x': u@: the host name after '@' is empty\n",
     2},
    {"a local file taken for a host",
     {},
     {"-q", "--rsh=false", "a:b", "one.bin"},
     "duoscan: cannot open 'a:b': a: the connection ended (exit status 1); a local file of "
     "that name is written ./a:b\n",
     2},
    {"a remote name that is no local file",
     {},
     {"-q", "--rsh=false", "c:d", "one.bin"},
     "duoscan: cannot open 'c:d': c: the connection ended (exit status 1)\n",
     2},
};

class RemoteRefusalTest : public DuoscanTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RemoteRefusalTest, SaysWhatIsWrongInOneLine) {
  const RefusalCase& c = GetParam();
  dir.make_file("one.bin", "abc");
  dir.make_file("a:b", "abc");
  RunRequest asked = request(c.arguments);
  asked.environment = c.environment;
  RunResult result = run_to_its_end(asked);
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exit_status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RemoteRefusalTest, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A pair of files in the test's directory, one.bin and two.bin.
struct PairCase {
  const char* name;
  std::function<void(TempDir&)> make;
  bool both_remote = false;
  std::vector<std::string> switches = {};
};

void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::int64_t mib = 1 << 20;

void scattered(TempDir& dir) {
  std::string one = noise(9 * mib + 1234, 1);
  std::string two = one;
  // At and about the edges of the blocks of every level, and the last byte.
  for (std::int64_t offset :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{4095}, std::int64_t{4096},
        std::int64_t{131071}, std::int64_t{131072}, 4 * mib - 1, 4 * mib, 4 * mib + 1,
        std::int64_t{5000000}, 8 * mib - 1, 8 * mib + 100, 9 * mib + 1233})
    two[static_cast<std::size_t>(offset)] ^= 0x5a;
  dir.make_file("one.bin", one);
  dir.make_file("two.bin", two);
}

// One byte changed in the third small block: the rows shown around it lie in the blocks
// beside it, whose digests agree.
void one_change(TempDir& dir) {
  std::string one = noise(std::size_t{64} << 10, 10);
  std::string two = one;
  // noise() gives 64 KiB; cppcheck takes the copy for an empty string.
  // cppcheck-suppress containerOutOfBounds
  two[8192] ^= 0x5a;
  dir.make_file("one.bin", one);
  dir.make_file("two.bin", two);
}

const PairCase pair_cases[] = {
    {"Equal",
     [](TempDir& dir) {
       dir.make_file("one.bin", noise(9 * mib + 77, 2));
       dir.make_file("two.bin", noise(9 * mib + 77, 2));
     }},
    {"Scattered", scattered},
    {"Dense",
     [](TempDir& dir) {
       std::string one = noise(300000, 3);
       std::string two = one;
       for (std::size_t i = 100000; i < 112000; ++i)
         two[i] = static_cast<char>(~one[i]);
       dir.make_file("one.bin", one);
       dir.make_file("two.bin", two);
     }},
    {"SecondLongerWithData",
     [](TempDir& dir) {
       std::string one = noise(5 * mib, 4);
       dir.make_file("one.bin", one);
       dir.make_file("two.bin", one + noise(3000, 5));
     }},
    {"FirstLongerWithZeros",
     [](TempDir& dir) {
       std::string two = noise(5 * mib + 10, 6);
       dir.make_file("one.bin", two + std::string(3000, '\0'));
       dir.make_file("two.bin", two);
     }},
    {"EmptyFirst",
     [](TempDir& dir) {
       dir.make_file("one.bin", "");
       dir.make_file("two.bin", noise(10000, 7));
     }},
    {"Sparse",
     [](TempDir& dir) {
       dir.make_sparse("one.bin", 64 * mib);
       dir.make_sparse("two.bin", 64 * mib);
       for (const char* name : {"one.bin", "two.bin"}) {
         dir.write_at(name, mib, noise(70000, 8));
         dir.write_at(name, 40 * mib, noise(5000, 9));
         dir.write_at(name, 64 * mib - 10, "tail");
       }
       dir.write_at("two.bin", 40 * mib + 5, "#");
       dir.write_at("two.bin", 50 * mib, "x");
     },
     false,
     {"/E:70000000"}},
    {"BothRemote", scattered, true},
    {"OneChange", one_change},
    {"OneChangeBothRemote", one_change, true},
    {"Range", scattered, false, {"/S:4194000", "/E:&H4000FF"}},
    // Each file from its own skip, the second one's content 5 bytes further on: the blocks
    // of the two ends start at different offsets.
    {"SkipsAndLimit",
     [](TempDir& dir) {
       scattered(dir);
       std::string two = dir.path_of("two.bin");
       std::ifstream in(two, std::ios::binary);
       std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
       dir.make_file("two.bin", "ABCDE" + bytes);
     },
     false,
     {"-i", "0:5", "-n", "6000000"}},
};

const std::vector<std::string> formats[] = {
    {},
    {"--format=plain"},
    {"--format=json"},
    {"--format=ranges"},
    {"--format=hex"},
    {"--map"},
    {"--summary"},
    {"--quiet"},
    {"--exit-code"},
    // Rows around a difference that reach past the small block beside it.
    {"--format=hex", "--context=300"},
};

// The summary's time and rate, which no two runs share.
std::string without_times(std::string text) {
  for (std::size_t at = text.find("  time: "); at != std::string::npos;
       at = text.find("  time: ", at)) {
    std::size_t end = text.find('\n', at);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return text;
}

class RemotePairTest : public RemoteTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(RemotePairTest, ReportsWhatALocalRunReports) {
  const PairCase& pair = GetParam();
  pair.make(dir);
  std::string one = dir.path_of("one.bin");
  std::string two = dir.path_of("two.bin");
  std::string remote_one = pair.both_remote ? server->remote(one) : one;
  std::string remote_two = server->remote(two);
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format.empty() ? "classic" : format.back());
    std::vector<std::string> local_words = {one, two};
    std::vector<std::string> remote_words = {remote_one, remote_two};
    local_words.insert(local_words.end(), pair.switches.begin(), pair.switches.end());
    remote_words.insert(remote_words.end(), pair.switches.begin(), pair.switches.end());
    std::vector<std::string> local_arguments = format;
    local_arguments.insert(local_arguments.end(), local_words.begin(), local_words.end());
    RunResult local = run_to_its_end(request(local_arguments));
    RunResult remote = run_remote(format, remote_words);
    // The names are the only difference: each run shows them as given.
    for (std::string* text : {&remote.output, &remote.errors}) {
      replace_all(*text, remote_two, two);
      if (pair.both_remote) replace_all(*text, remote_one, one);
    }
    for (RunResult* result : {&local, &remote}) {
      result->output = without_times(result->output);
      result->errors = without_times(result->errors);
    }
    if (format.empty() || format[0] == "--exit-code" || format[0] == "--summary") {
      EXPECT_NE(remote.output.find("Now Comparing..."), std::string::npos);
      remote.output = without_name_line(remote.output);
      local.output = without_name_line(local.output);
    }
    EXPECT_EQ(remote.exit_status, local.exit_status);
    EXPECT_EQ(remote.errors, local.errors);
    ASSERT_EQ(remote.output, local.output);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, RemotePairTest, ::testing::ValuesIn(pair_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, TheClassicReportShowsTheNamesAsGiven) {
  dir.make_file("a", "same");
  dir.make_file("b", "same");
  std::string remote_b = server->remote(dir.path_of("b"));
  RunResult result = run_remote({}, {"a", remote_b});
  EXPECT_EQ(result.exit_status, 0);
  std::string joined = result.output;
  replace_all(joined, "\r\n", "");
  EXPECT_NE(joined.find("Now Comparing... 'a' <vs> '" + remote_b + "'"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("No differences encountered ..."), std::string::npos);
  EXPECT_EQ(result.errors, "");
}

// The local file is digested from its start while the other end starts, before the range
// is known. Those digests stand only for the blocks they were taken of: where the range's
// blocks lie elsewhere, another block of the same bytes must not pass for them.
TEST_F(RemoteTest, BlocksDigestedBeforeTheRangeIsKnownStandOnlyForThemselves) {
  const std::string block = noise(4 * mib, 12);
  std::string changed = block;
  changed[1000] ^= 0x5a;
  const std::string same(4 * mib, 'a');
  struct Case {
    const char* name;
    std::string one;
    std::string two;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      // The first block of one.bin is the second one of two.bin.
      {"from the second block", block + changed, block + block, {"/S:4194304"}},
      // From offset 1 the first block of one.bin reads as that of two.bin does from 0.
      {"from an offset that is no block's", same + "b", "?" + same, {"/S:1"}},
      {"a skip that is no block's", same + "b", "?" + same, {"-i", "1:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.make_file("one.bin", c.one);
    dir.make_file("two.bin", c.two);
    std::string one = dir.path_of("one.bin");
    std::string two = dir.path_of("two.bin");
    std::vector<std::string> local_arguments = {"--format=ranges", one, two};
    local_arguments.insert(local_arguments.end(), c.switches.begin(), c.switches.end());
    RunResult local = run_to_its_end(request(local_arguments));
    std::vector<std::string> words = {one, server->remote(two)};
    words.insert(words.end(), c.switches.begin(), c.switches.end());
    RunResult remote = run_remote({"--format=ranges"}, words);
    EXPECT_NE(local.output, "") << "the pair must differ in its range";
    EXPECT_EQ(remote.exit_status, local.exit_status);
    EXPECT_EQ(remote.errors, local.errors);
    EXPECT_EQ(remote.output, local.output);
  }
}

// Names that a shell would split, expand, run or read as an option: each reaches the
// server as the name it is, so the remote file is found and equals its local copy.
TEST_F(RemoteTest, EveryNameReachesTheServerAsItIs) {
  const std::string hostile[] = {
      "two  blanks",      "it's",        "say \"hi\"", "a;touch injected", "$(touch injected)",
      "`touch injected`", "line\nbreak", "-n",         "--help",           "star*",
      "back\\slash",      "$HOME",
  };
  std::string content = noise(5000, 11);
  dir.make_file("local.bin", content);
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    dir.make_file(name, content);
    RunResult result =
        run_remote({"--format=plain"}, {"local.bin", server->remote(dir.path_of(name))});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_FALSE(dir.exists("injected"));
}

// A path that begins with '-' (relative to the remote home) is a name, never an option of
// the server: no help text, but a file that does not exist.
TEST_F(RemoteTest, APathThatLooksLikeAnOptionIsAName) {
  dir.make_file("local.bin", "x");
  for (const char* path : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(path);
    RunResult result = run_remote({"--format=plain"}, {"local.bin", server->remote(path)});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find("No such file or directory"), std::string::npos) << result.errors;
  }
}

// A fault of the link, and what the one line on standard error must say of its cause.
struct FaultCase {
  const char* name;
  // The remote file's path, the options for the run; given the test's server and folder.
  std::function<std::vector<std::string>(RemoteTest&, SshServer&, TempDir&)> options;
  const char* path;  // of the remote file, in the test's folder
  const char* cause;
  bool opened;  // the file was opened before the fault: a read error, not an open error
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// A script in the folder, made executable.
std::string script(TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.make_file(name, "#!/bin/sh\n" + text);
  ::chmod(path.c_str(), 0755);
  return path;
}

const FaultCase fault_cases[] = {
    {"UnreachableHost",
     [](RemoteTest&, SshServer& server, TempDir&) {
       std::vector<std::string> words = server.rsh_words();
       // A port that nothing listens on: the server's own, once it has gone, is not sure
       // to stay free; port 1 on 127.0.0.1 is not served.
       words[4] = "1";
       std::string rsh;
       for (const std::string& word : words)
         rsh += "'" + word + "' ";
       return std::vector<std::string>{"--rsh=" + rsh};
     },
     "two.bin", "Connection refused", false},
    {"MissingRemoteProgram",
     [](RemoteTest&, SshServer& server, TempDir& dir) {
       return std::vector<std::string>{"--rsh=" + server.rsh(),
                                       "--remote-duoscan=" + dir.path_of("no-such-duoscan")};
     },
     "two.bin", "no program", false},
    {"OtherProtocolVersion",
     [](RemoteTest&, SshServer&, TempDir& dir) {
       // The remote shell stands in for the server and greets with version 2.
       std::string path =
           dir.make_file("greeting", std::string("\x01\x12\x00\x00\x00", 5) + "duoscan-serve\n" +
                                         std::string("\x02\x00\x00\x00", 4));
       return std::vector<std::string>{
           "--rsh=" + script(dir, "other-version", "cat '" + path + "'\nexec cat >/dev/null\n")};
     },
     "two.bin", "protocol version 2", false},
    {"RemoteOpenFailure",
     [](RemoteTest&, SshServer& server, TempDir&) {
       return std::vector<std::string>{"--rsh=" + server.rsh(),
                                       std::string("--remote-duoscan=") + DUOSCAN_BINARY};
     },
     "missing.bin", "No such file or directory", false},
    {"RemoteReadError",
     [](RemoteTest&, SshServer& server, TempDir& dir) {
       std::string wrapper = "env";
       for (const std::string& entry : failing_reads(EIO, 0))
         wrapper += " '" + entry + "'";
       return std::vector<std::string>{
           "--rsh=" + server.rsh(),
           "--remote-duoscan=" +
               script(dir, "failing-duoscan", wrapper + " " + DUOSCAN_BINARY + " \"$@\"\n")};
     },
     "two.bin", "Input/output error", true},
    {"GarbageThroughRsh",
     [](RemoteTest&, SshServer&, TempDir& dir) {
       return std::vector<std::string>{
           "--rsh=" + script(dir, "garbage", "echo 'Welcome to the host!'\nexec cat >/dev/null\n")};
     },
     "two.bin", "no duoscan server answers", false},
    {"SilentLink",
     [](RemoteTest&, SshServer&, TempDir& dir) {
       return std::vector<std::string>{"--timeout=1",
                                       "--rsh=" + script(dir, "silent", "exec sleep 60\n")};
     },
     "two.bin", "no answer for 1 seconds", false},
};

class RemoteFaultTest : public RemoteTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RemoteFaultTest, EndsWithStatusTwoAndOneLineNamingHostFileAndCause) {
  const FaultCase& fault = GetParam();
  std::string content = noise(200000, 12);
  dir.make_file("one.bin", content);
  dir.make_file("two.bin", content);
  std::string remote = server->remote(dir.path_of(fault.path));
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{}, std::vector<std::string>{"--format=plain"}}) {
    SCOPED_TRACE(format.empty() ? "classic" : format[0]);
    std::vector<std::string> arguments = fault.options(*this, *server, dir);
    arguments.insert(arguments.end(), format.begin(), format.end());
    arguments.insert(arguments.end(), {"one.bin", remote});
    RunResult result = run_to_its_end(request(arguments));
    EXPECT_EQ(result.exit_status, 2);
    ASSERT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_NE(result.errors.find("'" + remote + "'"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(server->host() + ": "), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(fault.cause), std::string::npos) << result.errors;
    // Never an answer as if the files were compared.
    EXPECT_EQ(result.output.find("No differences encountered"), std::string::npos);
    if (format.empty()) {
      const char* report_line =
          fault.opened ? "in read_window of FILE2" : "ERROR!  CAN'T OPEN FILE2 '";
      EXPECT_NE(result.output.find(report_line), std::string::npos) << result.output;
    } else {
      EXPECT_EQ(result.output, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, RemoteFaultTest, ::testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's session killed while the comparison runs: the run ends at once, with
// status 2 and the line that says the connection was lost.
TEST_F(RemoteTest, AConnectionCutMidRunEndsTheRun) {
  std::string content = noise(8 * mib, 13);
  dir.make_file("one.bin", content);
  dir.make_file("two.bin", content);
  // The server reads slowly, and says when it has begun: its file is open by then.
  std::string wrapper = "env 'READ_STARTED=" + dir.path_of("reading") + "'";
  for (const std::string& entry : slow_reads(300))
    wrapper += " '" + entry + "'";
  std::string slow = script(dir, "slow-duoscan", wrapper + " " + DUOSCAN_BINARY + " \"$@\"\n");
  std::string remote = server->remote(dir.path_of("two.bin"));
  RunRequest asked = request(
      {"--rsh=" + server->rsh(), "--remote-duoscan=" + slow, "one.bin", remote, "/E:99999999"});
  RunningDuoscan running(asked);
  for (int waited = 0; waited < 200 && !dir.exists("reading"); ++waited)
    running.read_for(50);
  ASSERT_TRUE(dir.exists("reading")) << running.errors();
  server->cut_sessions();
  ASSERT_TRUE(running.wait_for_exit(15000)) << running.errors();
  EXPECT_EQ(running.exit_status(), 2);
  running.read_for(100);
  EXPECT_NE(running.output().find("in read_window of FILE2"), std::string::npos)
      << running.output();
  EXPECT_EQ(running.output().find("No differences encountered"), std::string::npos);
  const std::string& errors = running.errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("'" + remote + "'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("connection lost"), std::string::npos) << errors;
  // The server ends with its link, without reading on for nobody.
  std::string served = "--serve-file=" + dir.path_of("two.bin");
  for (int waited = 0; waited < 100 && process_runs_with(served); ++waited)
    running.read_for(50);
  EXPECT_FALSE(process_runs_with(served)) << "the server outlived its link";
}

}  // namespace
}  // namespace e2e
