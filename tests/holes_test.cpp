// End to end: sparse files, whose holes are counted rather than read, give the same
// report, byte for byte, as the same bytes written out in full, whatever the keys.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

constexpr std::int64_t block = 8192;
constexpr std::int64_t second_data = 2 << 20;
constexpr std::int64_t length = (3 << 20) + 5000;

std::string pattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 7 % 23);
  return text;
}

// s1 and s2: data at 0 and at 2 MiB, holes between and after. d1 and d2: the same bytes,
// every one written.
class SparseFileTest : public DuoscanTest {
 protected:
  void SetUp() override {
    std::string front1 = pattern(block, 'a'), front2 = front1;
    std::string back1 = pattern(block, 'k'), back2 = back1;
    front2[10] = '#';
    front2[8000] = '#';
    back2[0] = '#';
    back2[4000] = '#';
    write_pair("s1", "d1", front1, back1);
    write_pair("s2", "d2", front2, back2);
    int fd = ::open(dir.path_of("s1").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    if (hole != block) GTEST_SKIP() << "this file system does not report holes";
  }

  void write_pair(const std::string& sparse, const std::string& dense, const std::string& front,
                  const std::string& back) {
    dir.make_sparse(sparse, length);
    dir.write_at(sparse, 0, front);
    dir.write_at(sparse, second_data, back);
    std::string all(length, '\0');
    all.replace(0, front.size(), front);
    all.replace(second_data, back.size(), back);
    dir.make_file(dense, all);
  }

  std::string output(const std::string& file1, const std::string& file2,
                     std::vector<std::string> switches, const std::string& input = "/dev/zero") {
    std::vector<std::string> arguments = {file1, file2};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    std::string report = run(arguments, input).output;
    // The names of the same length: one spelling, so that the reports can be compared.
    for (std::size_t at = report.find("'s"); at != std::string::npos; at = report.find("'s", at))
      report[++at] = 'd';
    return report;
  }
  void expect_same(const std::vector<std::string>& switches, const std::string& input,
                   const std::string& what) {
    std::string dense = output("d1", "d2", switches, input);
    EXPECT_EQ(output("s1", "s2", switches, input), dense) << what;
    EXPECT_NE(dense.find("Press <ESC> anytime to ABORT program..."), std::string::npos) << what;
  }
};

TEST_F(SparseFileTest, SameReportAsTheBytesWrittenOut) {
  expect_same({"/E:" + std::to_string(length)}, "/dev/zero", "no keys");
  std::string report = output("s1", "s2", {"/E:" + std::to_string(length)});
  EXPECT_NE(report.find("OFFSET:: 2097152"), std::string::npos) << report;
}

TEST_F(SparseFileTest, KeysEndTheRunAtTheSamePollInsideASkippedStretch) {
  // Polls 1 to 209 come before the first hole; its passes are polls 210 to 416.
  for (std::size_t k : {1, 101, 208, 209, 210, 211, 300, 415, 416, 417, 418, 500}) {
    expect_same({"/E:" + std::to_string(length)}, key_file(after_polls(k - 1, "\x1b")),
                "ESC at poll " + std::to_string(k));
    expect_same({"/E:" + std::to_string(length)}, key_file(std::string(k, '\0')),
                "input ends after poll " + std::to_string(k));
  }
}

TEST_F(SparseFileTest, RangeStartingOrEndingInsideAHole) {
  for (const std::vector<std::string>& range :
       std::vector<std::vector<std::string>>{{"/E:1000000"},
                                             {"/E:2097151"},
                                             {"/E:2097152"},
                                             {"/S:100000", "/E:3000000"},
                                             {"/S:3000000"},
                                             {"/S:100000", "/E:100000"}}) {
    expect_same(range, "/dev/zero", range.front() + " " + range.back());
  }
}

TEST_F(SparseFileTest, HoleInOnlyOneFileIsCompared) {
  // File 2 holds data where file 1 has its first hole.
  std::string all(length, '\0');
  all.replace(0, block, pattern(block, 'a'));
  all.replace(500000, 3, "xyz");
  all.replace(second_data, block, pattern(block, 'k'));
  dir.make_file("d3", all);
  std::string report = output("s1", "d3", {"/E:" + std::to_string(length)});
  EXPECT_EQ(report, output("d1", "d3", {"/E:" + std::to_string(length)}));
  EXPECT_NE(report.find("OFFSET::  500002"), std::string::npos) << report;
}

// Where the key input ended, as the note on standard error tells it: the same whether the
// range ends in a hole both files share or in zeros written out, at every poll of the last
// stretch, the poll after the range included.
TEST_F(SparseFileTest, KeyInputEndsAtTheSameOffsetWhenTheRangeEndsInAHole) {
  constexpr std::int64_t size = 1 << 20;
  dir.make_sparse("h1", size);
  dir.make_sparse("h2", size);
  dir.make_file("z1", std::string(size, '\0'));
  dir.make_file("z2", std::string(size, '\0'));
  // 105 passes of 10000 bytes; the 105th steps past the end.
  for (std::size_t k : {0, 50, 103, 104, 105}) {
    std::string keys = key_file(std::string(k, '\0'));
    std::string dense = run({"z1", "z2"}, keys).errors;
    EXPECT_EQ(run({"h1", "h2"}, keys).errors, dense) << "input ends after poll " << k;
    if (k == 104) {
      EXPECT_EQ(dense,
                "duoscan: the key input ended at offset 1048577: the report is incomplete\n");
    }
  }
}

}  // namespace
}  // namespace e2e
