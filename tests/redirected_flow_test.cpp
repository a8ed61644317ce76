// End to end, with both ends redirected and the run watched as it goes: the pause prompt
// reaches a pipe and the wait behind it costs next to nothing; output written during a
// long scan reaches its reader while the scan goes on; a reader that goes away ends the
// run.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "support/duoscan_test.h"
#include "support/read_faults.h"

namespace e2e {
namespace {

const std::string prompt = pause_prompt;
const std::string a_against_b_at_0 =
    "OFFSET::       0\xFAHex 0          Dec  65 <>  66    Hex 41 <> 42    Char A <> B\r\n";
// Reads this slow make a scan of 8 MiB last many seconds, past every bound of these tests.
constexpr int slow_read_ms = 200;
constexpr std::size_t long_scan_length = 8 << 20;

class RedirectedFlowTest : public DuoscanTest {
 protected:
  // 100 bytes that differ everywhere: pages of difference lines.
  void make_pages() {
    dir.make_file("a.bin", std::string(100, 'A'));
    dir.make_file("b.bin", std::string(100, 'B'));
  }
};

TEST_F(RedirectedFlowTest, PausePromptReachesThePipeAndTheWaitCostsLittle) {
  make_pages();
  RunningDuoscan run(request({"a.bin", "b.bin", "/P:15"}));
  ASSERT_TRUE(run.wait_for_output(prompt, 5000)) << run.output();
  EXPECT_EQ(run.output(), header_lines(" 15 lines", "Now Comparing... 'a.bin' <vs> 'b.bin'",
                                       " 0 (FIRST byte)", " 100 (LAST byte)") +
                              a_against_b_at_0 + prompt);
  // Input of nothing but "no key" bytes: the wait must not spin.
  std::int64_t before = run.cpu_milliseconds();
  run.read_for(1000);
  EXPECT_TRUE(run.running());
  EXPECT_LT(run.cpu_milliseconds() - before, 100) << "the wait used the processor";
}

TEST_F(RedirectedFlowTest, KeyAfterManyNoKeyBytesEndsThePauseAtOnce) {
  make_pages();
  std::string keys = dir.make_fifo("keys");
  RunningDuoscan run(request({"a.bin", "b.bin", "/P:15"}, keys));
  int writer = ::open(keys.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ::fcntl(writer, F_SETFL, O_NONBLOCK);
  auto type = [&](const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t put = ::write(writer, bytes.data() + done, bytes.size() - done);
      if (put > 0) done += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (put < 0) run.read_for(1);
    }
    return true;
  };
  // The poll before the first byte, which differs and fills the first page.
  ASSERT_TRUE(type(std::string(1, '\0')));
  ASSERT_TRUE(run.wait_for_output(prompt, 5000)) << run.output();
  // "No key" bytes for a while, so that the wait has long since slowed down.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(type(std::string(1 << 14, '\0')));
    run.read_for(10);
  }
  // The key, then a byte for each poll of the scan up to the next pause.
  ASSERT_TRUE(type("x" + std::string(15, '\0')));
  EXPECT_TRUE(run.wait_for_output(
      "OFFSET::      15\xFAHex F          Dec  65 <>  66    Hex 41 <> 42    Char A <> B\r\n" +
          prompt,
      2000))
      << "the key did not end the pause";
  ASSERT_TRUE(type("\x1b"));
  ::close(writer);
  ASSERT_TRUE(run.wait_for_exit(5000));
  EXPECT_EQ(run.exit_status(), 0);
}

// A long scan with a difference near its start only: its line must not wait in a buffer
// for the end of the run.
TEST_F(RedirectedFlowTest, LineReachesThePipeWhileTheScanGoesOn) {
  std::string bytes(long_scan_length, 'a');
  dir.make_file("one.bin", bytes);
  bytes[10] = 'x';
  dir.make_file("two.bin", bytes);
  RunRequest slow = request({"one.bin", "two.bin", "/E:99999999"});
  slow.environment = slow_reads(slow_read_ms);
  RunningDuoscan run(slow);
  EXPECT_TRUE(run.wait_for_output(
      "OFFSET::      10\xFAHex A          Dec  97 <> 120    Hex 61 <> 78    Char a <> x\r\n", 3000))
      << "output so far:\n"
      << run.output();
  EXPECT_TRUE(run.running());
}

// A reader that has read what it wanted: the run ends at the next write, through finish.
TEST_F(RedirectedFlowTest, ReaderThatGoesAwayEndsTheRun) {
  dir.make_file("one.bin", std::string(long_scan_length, 'A'));
  dir.make_file("two.bin", std::string(long_scan_length, 'B'));
  RunRequest slow = request({"one.bin", "two.bin", "/E:99999999"});
  slow.environment = slow_reads(slow_read_ms);
  RunningDuoscan run(slow);
  ASSERT_TRUE(run.wait_for_output(a_against_b_at_0, 5000)) << run.output();
  run.close_output();
  EXPECT_TRUE(run.wait_for_exit(5000)) << "the run went on for nobody";
  EXPECT_EQ(run.exit_status(), 0);
  EXPECT_EQ(run.errors(), "");
}

}  // namespace
}  // namespace e2e
