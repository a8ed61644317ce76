// End to end: --format=hex, the bytes side by side, held against cmp -l on a real pair, with
// its context rows and separators, in colour and without.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "support/duoscan_test.h"
#include "support/read_faults.h"

namespace e2e {
namespace {

// The offsets cmp -l lists, counted from 0.
std::set<std::int64_t> cmp_offsets(const std::string& a, const std::string& b) {
  std::set<std::int64_t> offsets;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return offsets;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    // "EOF on" when the lengths differ: not a difference to list.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execlp("cmp", "cmp", "-l", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    offsets.insert(std::stoll(text.substr(at, end - at)) - 1);
    at = end + 1;
  }
  return offsets;
}

class HexFormatTest : public DuoscanTest {};

const std::string all_a = "61 61 61 61 61 61 61 61  61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|";

TEST_F(HexFormatTest, TwoRowsOfContextByDefaultAndASeparatorBetweenHunks) {
  std::string b(1024, 'a');
  b[0x105] = 'B';
  b[0x305] = 'C';
  b[0x325] = 'D';
  dir.make_file("one.bin", std::string(1024, 'a'));
  dir.make_file("two.bin", b);
  RunResult result = run_to_its_end(request({"--format=hex", "one.bin", "two.bin"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "");
  auto equal = [](const std::string& offset) {
    return offset + "  " + all_a + "  " + all_a + "\n";
  };
  const std::string a_marked =
      "61 61 61 61 61 61*61 61  61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|";
  auto marked = [&](const std::string& offset, char c) {
    return offset + "  " + a_marked + "  61 61 61 61 61 " + std::to_string(c / 16) +
           std::to_string(c % 16) + "*61 61  61 61 61 61 61 61 61 61  |aaaaa" + c + "aaaaaaaaaa|\n";
  };
  EXPECT_EQ(result.output, equal("000000E0") + equal("000000F0") + marked("00000100", 'B') +
                               equal("00000110") + equal("00000120") + "--\n" + equal("000002E0") +
                               equal("000002F0") + marked("00000300", 'C') + equal("00000310") +
                               marked("00000320", 'D') + equal("00000330") + equal("00000340"));
  // One row of context: the hunks of 0x300 and 0x320 still meet.
  result = run_to_its_end(request({"--format=hex", "--context=1", "one.bin", "two.bin"}));
  EXPECT_EQ(result.output, equal("000000F0") + marked("00000100", 'B') + equal("00000110") +
                               "--\n" + equal("000002F0") + marked("00000300", 'C') +
                               equal("00000310") + marked("00000320", 'D') + equal("00000330"));
}

TEST_F(HexFormatTest, TheMarkedBytesAreThoseCmpLists) {
  // Scattered differences over 3 MB, some in the same row, some at window edges, and file
  // 2 longer: the rows end where file 1 does.
  std::string a(3000000, '\0');
  std::uint32_t state = 5;
  for (char& c : a) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  std::string b = a + "tail";
  for (std::size_t at : {0ul, 1ul, 9999ul, 10000ul, 10001ul, 123456ul, 123460ul, 2999999ul})
    b[at] ^= 0x20;
  for (std::size_t at = 1000000; at < 3000000; at += 77777)
    b[at] ^= 1;
  std::string one = dir.make_file("one.bin", a);
  std::string two = dir.make_file("two.bin", b);
  RunResult result = run_to_its_end(
      request({"--format=hex", "--context=0", "--color=never", "one.bin", "two.bin"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "duoscan: EOF on 'one.bin' at offset 3000000\n");
  std::set<std::int64_t> marked;
  std::size_t at = 0;
  while (at < result.output.size()) {
    std::size_t end = result.output.find('\n', at);
    std::string row = result.output.substr(at, end - at);
    at = end + 1;
    if (row == "--") continue;
    std::int64_t offset = std::stoll(row.substr(0, 8), nullptr, 16);
    // File 1's sixteen bytes begin after the offset and two blanks, three columns each and
    // one more after the eighth.
    for (int i = 0; i < 16; ++i) {
      std::size_t column = 10 + static_cast<std::size_t>(i) * 3 + (i >= 8 ? 1 : 0);
      if (row[column + 2] == '*') marked.insert(offset + i);
    }
  }
  EXPECT_EQ(marked, cmp_offsets(one, two));
}

TEST_F(HexFormatTest, ColourWhenAskedForAndNeverIntoAPipeByItself) {
  dir.make_file("one.bin", "abcd");
  dir.make_file("two.bin", "abXd");
  RunResult plain = run_to_its_end(request({"--format=hex", "one.bin", "two.bin"}));
  EXPECT_EQ(plain.output.find('\x1b'), std::string::npos) << plain.output;
  EXPECT_NE(plain.output.find("63*"), std::string::npos) << plain.output;
  RunRequest asked = request({"--format=hex", "--color=always", "one.bin", "two.bin"});
  // An explicit --color=always outweighs NO_COLOR, which only turns off the automatic one.
  asked.environment = {"NO_COLOR=1"};
  RunResult coloured = run_to_its_end(asked);
  EXPECT_EQ(coloured.output, "00000000  61 62 \x1b[1;31m63\x1b[m 64" + std::string(38, ' ') +
                                 " |ab\x1b[1;31mc\x1b[md" + std::string(12, ' ') +
                                 "|  61 62 \x1b[1;31m58\x1b[m 64" + std::string(38, ' ') +
                                 " |ab\x1b[1;31mX\x1b[md" + std::string(12, ' ') + "|\n");
}

// A read that fails ends the rows with those made before it, then the line that says where
// the read failed, in that order.
TEST_F(HexFormatTest, AReadErrorEndsTheRowsWithThoseMadeBeforeIt) {
  std::string b(1000000, 'a');
  b[599990] = 'x';
  dir.make_file("one.bin", std::string(1000000, 'a'));
  dir.make_file("two.bin", b);
  RunRequest asked = request({"--format=hex", "one.bin", "two.bin"});
  asked.environment = failing_reads(EIO, 600000);
  asked.errors_with_output = true;
  RunResult result = run_to_its_end(asked);
  EXPECT_EQ(result.exit_status, 2);
  auto equal = [](const std::string& offset) {
    return offset + "  " + all_a + "  " + all_a + "\n";
  };
  const std::string rows =
      equal("00092790") + equal("000927A0") + "000927B0  " + all_a.substr(0, 20) + "*" +
      all_a.substr(21) + "  61 61 61 61 61 61 78*61  61 61 61 61 61 61 61 61  |aaaaaaxaaaaaaaaa|\n";
  ASSERT_EQ(result.output.substr(0, rows.size()), rows) << result.output;
  // The rows after it are those read before the failed read; the line names the file whose
  // read failed first and where (the reads beside the scan decide both).
  std::string rest = result.output.substr(rows.size());
  while (rest.starts_with("000927C0  ") || rest.starts_with("000927D0  ")) {
    EXPECT_EQ(rest.substr(0, rest.find('\n') + 1), equal(rest.substr(0, 8)));
    rest = rest.substr(rest.find('\n') + 1);
  }
  EXPECT_TRUE(rest.starts_with("duoscan: read error in 'one.bin' at offset ") ||
              rest.starts_with("duoscan: read error in 'two.bin' at offset "))
      << result.output;
  EXPECT_TRUE(rest.ends_with(": Device I/O error\n")) << result.output;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << result.output;
}

// The writing end of a FIFO that duoscan reads: opened once duoscan has opened its end.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string& path) {
    // Without a reader the open fails at once (ENXIO): tried again until duoscan has one.
    for (int tries = 0; tries < 500 && fd_ < 0; ++tries) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ < 0) ::usleep(10000);
    }
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, 0);
    // A duoscan that went leaves the writes failing, not the test ended by SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before_);
  }
  ~FifoWriter() {
    close();
    ::sigaction(SIGPIPE, &before_, nullptr);
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  bool opened() const { return fd_ >= 0; }
  void write(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;
      done += static_cast<std::size_t>(wrote);
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  struct sigaction before_ {};
};

// File 2 a FIFO whose writer stops after the first window, the last rows of which hold a
// difference: those rows reach the pipe while duoscan waits for the rest, not once the
// next bytes come.
TEST_F(HexFormatTest, RowsTheScanIsPastReachThePipeWhileItWaits) {
  dir.make_file("one.bin", std::string(100000, 'a'));
  std::string fifo = dir.path() + "/two.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunningDuoscan running(request({"--format=hex", "one.bin", "two.fifo"}));
  FifoWriter writer(fifo);
  ASSERT_TRUE(writer.opened());
  std::string first(10000, 'a');
  first[9990] = 'x';
  writer.write(first);
  const std::string row = "00002700  " + all_a.substr(0, 20) + "*" + all_a.substr(21) + "  " +
                          "61 61 61 61 61 61 78*61  61 61 61 61 61 61 61 61  |aaaaaaxaaaaaaaaa|\n";
  EXPECT_TRUE(running.wait_for_output(row, 3000)) << "output so far:\n" << running.output();
  EXPECT_TRUE(running.running());
  writer.write(std::string(90000, 'a'));
  writer.close();
  running.read_to_the_end(10000);
  ASSERT_TRUE(running.wait_for_exit(10000));
  EXPECT_EQ(running.exit_status(), 1);
  auto equal = [](const std::string& offset) {
    return offset + "  " + all_a + "  " + all_a + "\n";
  };
  EXPECT_EQ(running.output(),
            equal("000026E0") + equal("000026F0") + row + equal("00002710") + equal("00002720"));
  EXPECT_EQ(running.errors(), "");
}

}  // namespace
}  // namespace e2e
