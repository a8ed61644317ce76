// End to end: the difference map as text, as JSON lines held against cmp -l, as an SVG
// picture held against a real renderer, and a map cut short by ESC.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/duoscan_test.h"

namespace e2e {
namespace {

// What a command wrote on standard output (and standard error, when asked: it may come
// between two parts of a line), and its exit status (-1: it did not exit).
struct CommandResult {
  std::string output;
  int status = -1;
};

CommandResult run_command(const std::vector<std::string>& command, bool with_errors = true) {
  CommandResult result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    int errors = with_errors ? pipe_fds[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(errors, STDERR_FILENO);
    ::close(pipe_fds[0]);
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fixed sequence of pseudo-random numbers, the same in every run.
class Pattern {
 public:
  std::uint32_t operator()() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

 private:
  std::uint32_t state_ = 22;
};

// What `cmp -l` says differs, counted in cells of cell_size bytes from start.
std::map<std::int64_t, std::int64_t> cmp_counts(const std::string& a, const std::string& b,
                                                std::int64_t start, std::int64_t cell_size) {
  CommandResult cmp = run_command({"cmp", "-l", a, b}, false);
  std::map<std::int64_t, std::int64_t> counts;
  std::size_t at = 0;
  while (at < cmp.output.size()) {
    std::size_t end = cmp.output.find('\n', at);
    // cmp counts bytes from 1.
    std::int64_t offset = std::stoll(cmp.output.substr(at, end - at)) - 1;
    at = end + 1;
    if (offset >= start) ++counts[(offset - start) / cell_size];
  }
  return counts;
}

// A JSON member's whole-number value in a line, -1 when the line has none.
std::int64_t member(const std::string& line, const std::string& name) {
  std::size_t at = line.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::stoll(line.substr(at + name.size() + 3));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class MapTest : public DuoscanTest {
 protected:
  RunResult map_run(std::vector<std::string> arguments, std::string input = "/dev/zero",
                    std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "TERM=xterm"}) {
    RunRequest asked = request(std::move(arguments), std::move(input));
    asked.environment = std::move(environment);
    return run_to_its_end(asked);
  }
};

TEST_F(MapTest, TheTextMapOfAPairWithKnownPatterns) {
  // 200 and 230 bytes: cells of 4 bytes (16 columns, 4 rows at most) with one differing
  // byte, a full cell, a half cell; the tail past the shorter end from 200.
  std::string a(200, 'a');
  std::string b(230, 'a');
  b[1] = 'x';
  for (int i = 4; i < 8; ++i)
    b[i] = 'x';
  b[8] = 'x';
  b[10] = 'x';
  b[199] = 'x';
  dir.make_file("one.bin", a);
  dir.make_file("two.bin", b);
  RunResult result = map_run({"--map=16x4", "one.bin", "two.bin"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "");
  std::vector<std::string> lines = lines_of(result.output);
  ASSERT_GE(lines.size(), 7u) << result.output;
  EXPECT_EQ(lines[0], "map of 'one.bin' <vs> 'two.bin': offsets 0 to 229, 58 cells of 4 bytes");
  EXPECT_EQ(lines[1], "  0 │▂█▄             │");
  EXPECT_EQ(lines[2], " 64 │                │");
  EXPECT_EQ(lines[3], "128 │                │");
  EXPECT_EQ(lines[4], "192 │ ▂╳╳╳╳╳╳╳╳│");
  EXPECT_EQ(lines[5], "cell: 4 bytes, shaded by the share of its bytes that differ");
  EXPECT_EQ(lines[6], "shades: ░ under 1/8, ▁ ▂ ▃ ▄ ▅ ▆ ▇ each 1/8 more, █ all, blank none");
  EXPECT_NE(result.output.find("totals: 200 bytes compared, 8 differ (4.00%), 0 in holes of "
                               "both, 30 past the end of 'one.bin'\n"
                               "densest cell: offsets 4 to 7, 4 of 4 differ: /S:4 /E:7\n"),
            std::string::npos)
      << result.output;
  // The densest cell's switches zoom into it: one byte a cell.
  result = map_run({"--map", "one.bin", "two.bin", "/S:4", "/E:7"});
  EXPECT_NE(result.output.find("\n4 │████│\n"), std::string::npos) << result.output;
}

TEST_F(MapTest, ASizeAskedForAndAsciiWhereUtf8CannotShow) {
  dir.make_file("one.bin", std::string(10, 'a'));
  dir.make_file("two.bin", std::string(5, 'a') + "bbbbb");
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{"LC_ALL=C", "TERM=xterm"},
        std::vector<std::string>{"LC_ALL=C.UTF-8", "TERM=dumb"}}) {
    RunResult result = map_run({"--map=4x2", "one.bin", "two.bin"}, "/dev/zero", environment);
    EXPECT_NE(result.output.find("cells of 2 bytes\n0 |  +@|\n8 |@|\n"), std::string::npos)
        << environment[0] << " " << environment[1] << "\n"
        << result.output;
    EXPECT_NE(result.output.find(", @ all, blank none\n"), std::string::npos) << result.output;
  }
}

TEST_F(MapTest, TheJsonCellsAgreeWithCmpCellByCell) {
  Pattern random;
  struct Pair {
    std::int64_t length1;
    std::int64_t length2;
    const char* size;  // --map= value, or empty for the fixed size
  };
  for (const Pair& pair : {Pair{1000003, 1000003, ""}, Pair{777777, 800000, "=10x7"},
                           Pair{123457, 100000, "=100x100"}, Pair{5000, 5000, "=3x1"}}) {
    std::string a(static_cast<std::size_t>(pair.length1), '\0');
    for (char& c : a)
      c = static_cast<char>(random() % 4);
    std::string b = a;
    b.resize(static_cast<std::size_t>(pair.length2), 'q');
    // Scattered bytes, a dense stretch, a stretch all different.
    for (int i = 0; i < 500; ++i)
      b[random() % b.size()] ^= 0x40;
    for (std::size_t i = b.size() / 3; i < b.size() / 3 + 20000 && i < b.size(); i += 3)
      b[i] ^= 1;
    for (std::size_t i = b.size() / 2; i < b.size() / 2 + 30000 && i < b.size(); ++i)
      b[i] = static_cast<char>(~b[i]);
    std::string one = dir.make_file("one.bin", a);
    std::string two = dir.make_file("two.bin", b);
    RunResult result =
        map_run({"--map" + std::string(pair.size), "--format=json", "one.bin", "two.bin", "/S:7"});
    std::vector<std::string> lines = lines_of(result.output);
    ASSERT_GE(lines.size(), 2u);
    const std::string& summary = lines.back();
    std::int64_t cell_bytes = member(summary, "cell_bytes");
    ASSERT_GT(cell_bytes, 0) << summary;
    std::map<std::int64_t, std::int64_t> expected = cmp_counts(one, two, 7, cell_bytes);
    std::int64_t shorter = std::min(pair.length1, pair.length2);
    std::int64_t longer = std::max(pair.length1, pair.length2);
    std::int64_t total = 0;
    std::int64_t next_first = 7;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string& line = lines[i];
      std::int64_t first = member(line, "first");
      std::int64_t last = member(line, "last");
      EXPECT_EQ(first, next_first) << line;
      next_first = last + 1;
      std::int64_t index = (first - 7) / cell_bytes;
      auto found = expected.find(index);
      EXPECT_EQ(member(line, "differing"), found == expected.end() ? 0 : found->second) << line;
      // Every byte where both files have one is compared; the rest lies past the end.
      std::int64_t with_both = std::max<std::int64_t>(0, std::min(last + 1, shorter) - first);
      EXPECT_EQ(member(line, "compared"), with_both) << line;
      EXPECT_EQ(member(line, "past_end"), last + 1 - first - with_both) << line;
      total += member(line, "differing");
    }
    EXPECT_EQ(next_first, longer);
    EXPECT_EQ(member(summary, "differences"), total);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST_F(MapTest, AStreamIsMappedAsItComes) {
  // File 2 is standard input, whose length is known only once it has been read: the cells
  // grow with it, and still agree with cmp.
  std::string a(300000, 'a');
  std::string b = a + "longer";
  for (std::size_t at = 0; at < a.size(); at += 997)
    b[at] = 'b';
  std::string one = dir.make_file("one.bin", a);
  std::string two = dir.make_file("two.bin", b);
  RunResult result = map_run({"--map=10x1", "--format=json", "one.bin", "-"}, two);
  std::vector<std::string> lines = lines_of(result.output);
  ASSERT_GE(lines.size(), 2u) << result.output;
  std::int64_t cell_bytes = member(lines.back(), "cell_bytes");
  ASSERT_GT(cell_bytes, 0);
  std::map<std::int64_t, std::int64_t> expected = cmp_counts(one, two, 0, cell_bytes);
  std::int64_t compared = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    auto found = expected.find(member(lines[i], "first") / cell_bytes);
    EXPECT_EQ(member(lines[i], "differing"), found == expected.end() ? 0 : found->second)
        << lines[i];
    compared += member(lines[i], "compared");
  }
  EXPECT_EQ(compared, 300000);
  EXPECT_LE(static_cast<std::int64_t>(lines.size()) - 1, 10);
}

TEST_F(MapTest, TheMapCoversTheRangeTheSwitchesAndOptionsAskFor) {
  // 1000 and 1200 bytes, differing at 150 and at 900.
  std::string a(1000, 'a');
  std::string b(1200, 'a');
  b[150] = 'b';
  b[900] = 'b';
  dir.make_file("one.bin", a);
  dir.make_file("two.bin", b);
  struct Case {
    std::vector<std::string> words;
    std::int64_t first;
    std::int64_t last;
    std::int64_t differing;
  };
  const Case cases[] = {
      {{}, 0, 1199, 2},
      {{"/S:100"}, 100, 1199, 2},
      {{"/E:499"}, 0, 499, 1},
      {{"/S:200", "/E:1099"}, 200, 1099, 1},
      // An end past both files: the longer one's end.
      {{"/E:5000"}, 0, 1199, 2},
      // cmp's options: at most 500 bytes; the first 100 of each skipped, offsets from there.
      {{"-n", "500"}, 0, 499, 1},
      {{"-i", "100"}, 0, 1099, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--map=4x4", "--format=json", "one.bin", "two.bin"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    RunResult result = map_run(arguments);
    std::vector<std::string> lines = lines_of(result.output);
    ASSERT_GE(lines.size(), 2u) << result.output << result.errors;
    std::int64_t differing = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      differing += member(lines[i], "differing");
    std::string words;
    for (const std::string& word : c.words)
      words += word + " ";
    EXPECT_EQ(member(lines.front(), "first"), c.first) << words;
    EXPECT_EQ(member(lines[lines.size() - 2], "last"), c.last) << words;
    EXPECT_EQ(differing, c.differing) << words;
  }
}

TEST_F(MapTest, StretchesBothFilesLeaveAsHolesAreMarked) {
  constexpr std::int64_t size = 8 << 20;
  dir.make_sparse("one.bin", size);
  dir.make_sparse("two.bin", size);
  if (dir.first_hole("one.bin") != 0) GTEST_SKIP() << "this file system does not report holes";
  dir.write_at("one.bin", 0, std::string(100000, 'a'));
  dir.write_at("two.bin", 0, std::string(100000, 'b'));
  RunResult result = map_run({"--map=8x1", "--format=json", "one.bin", "two.bin"});
  std::vector<std::string> lines = lines_of(result.output);
  ASSERT_EQ(lines.size(), 9u) << result.output;
  EXPECT_EQ(member(lines[0], "differing"), 100000) << lines[0];
  for (int cell = 1; cell < 8; ++cell) {
    EXPECT_EQ(member(lines[static_cast<std::size_t>(cell)], "holes"), 1 << 20) << cell;
    EXPECT_EQ(member(lines[static_cast<std::size_t>(cell)], "compared"), 0) << cell;
  }
  result = map_run({"--map=8x1", "one.bin", "two.bin"});
  // 100000 of the 110000 bytes compared in the first cell differ.
  EXPECT_NE(result.output.find("0 │▇·······│\n"), std::string::npos) << result.output;
}

TEST_F(MapTest, EscEndsTheScanWithAPartialMap) {
  // Whole windows of 10000 bytes, a poll after each: ESC at the 31st poll ends the scan
  // after 31 windows.
  dir.make_file("one.bin", std::string(1000000, 'a'));
  dir.make_file("two.bin", std::string(1000000, 'b'));
  RunResult result =
      map_run({"--map=10x1", "one.bin", "two.bin"}, key_file(after_polls(30, "\x1b")));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.output.find("\n0 │████??????│\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("totals: 310000 bytes compared, 310000 differ (100.00%)"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(result.output.ends_with("partial map: ESC ended the scan at offset 310000\n"))
      << result.output;
  EXPECT_EQ(result.output.find("ABORTED"), std::string::npos);
}

// The pixel at x, y of a PNG file, as red, green and blue.
struct Pixel {
  int red = -1;
  int green = -1;
  int blue = -1;
};
Pixel pixel_at(const std::string& path, int x, int y) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  if (x < 0 || y < 0 || x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height))
    return {};
  std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST_F(MapTest, ThePictureIsValidAndShowsADifferingAndAnEqualCell) {
  if (run_command({"xmllint", "--version"}).status != 0 ||
      run_command({"rsvg-convert", "--version"}).status != 0) {
    GTEST_SKIP() << "xmllint or rsvg-convert is missing (scripts/packages.sh installs them)";
  }
  // Cells of one byte: ten that differ, twenty equal, ten that differ.
  std::string a(40, 'a');
  std::string b = std::string(10, 'b') + std::string(20, 'a') + std::string(10, 'b');
  dir.make_file("one.bin", a);
  dir.make_file("two <&> .bin", b);
  RunResult result = map_run({"--map-svg=map.svg", "--format=plain", "one.bin", "two <&> .bin"});
  EXPECT_EQ(result.exit_status, 1);
  // The listing is as without the picture.
  EXPECT_EQ(lines_of(result.output).size(), 20u) << result.errors;
  std::string svg = dir.path_of("map.svg");
  CommandResult lint = run_command({"xmllint", "--noout", svg});
  EXPECT_EQ(lint.status, 0) << lint.output;
  std::string png = dir.path_of("map.png");
  CommandResult render = run_command({"rsvg-convert", "-o", png, svg});
  ASSERT_EQ(render.status, 0) << render.output;
  // Where the cells stand: the rectangles' corners, from the picture itself.
  std::vector<std::pair<int, int>> corners;
  std::string text = file_text(svg);
  for (std::size_t at = text.find("<rect x=\""); at != std::string::npos;
       at = text.find("<rect x=\"", at + 1)) {
    std::size_t title = text.find("<title>offsets", at);
    if (title == std::string::npos || title > text.find("</rect>", at)) continue;
    int x = std::stoi(text.substr(at + 9));
    int y = std::stoi(text.substr(text.find("y=\"", at) + 3));
    corners.emplace_back(x, y);
  }
  ASSERT_EQ(corners.size(), 40u) << text;
  EXPECT_NE(text.find("<title>offsets 0 to 0: 1 of 1 compared bytes differ</title>"),
            std::string::npos);
  EXPECT_NE(text.find("two &lt;&amp;&gt; .bin"), std::string::npos);
  Pixel differing = pixel_at(png, corners[0].first + 5, corners[0].second + 5);
  Pixel equal = pixel_at(png, corners[15].first + 5, corners[15].second + 5);
  Pixel last = pixel_at(png, corners[35].first + 5, corners[35].second + 5);
  // A full cell is a strong red; an equal one pale and nearly grey.
  EXPECT_GT(differing.red, 60);
  EXPECT_LT(differing.green, 40);
  EXPECT_LT(differing.blue, 40);
  EXPECT_GT(equal.red, 200);
  EXPECT_GT(equal.green, 200);
  EXPECT_GT(equal.blue, 200);
  EXPECT_EQ(last.red, differing.red);
}

TEST_F(MapTest, APictureThatCannotBeWrittenIsAnError) {
  dir.make_file("one.bin", "abc");
  dir.make_file("two.bin", "abd");
  RunResult result =
      map_run({"--map-svg=no/such/dir/map.svg", "--format=plain", "one.bin", "two.bin"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.errors,
            "duoscan: cannot write 'no/such/dir/map.svg': No such file or directory\n");
}

// A picture asked of a run that stops at the first difference is refused, not left
// unwritten without a word, whether or not its file could be written.
TEST_F(MapTest, APictureWithQuietIsRefused) {
  dir.make_file("one.bin", "abc");
  dir.make_file("two.bin", "abd");
  for (const char* picture : {"map.svg", "no/such/dir/map.svg"}) {
    SCOPED_TRACE(picture);
    RunResult result =
        map_run({"--quiet", std::string("--map-svg=") + picture, "one.bin", "two.bin"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors,
              "duoscan: option '--map-svg' does not go with --quiet, which stops at the first "
              "difference\nTry 'duoscan --help'.\n");
    EXPECT_FALSE(dir.exists("map.svg"));
  }
}

// The README shows the map of the bundled pair as text and as a picture: both as the
// program draws them now.
TEST_F(MapTest, TheReadmeShowsTheMapOfTheExamplePairAsItIsDrawn) {
  const std::string source = DUOSCAN_SOURCE_DIR;
  RunRequest asked = request(
      {"--map", "--map-svg=" + dir.path_of("map.svg"), "examples/old.bin", "examples/new.bin"});
  asked.working_directory = source;
  asked.environment = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  RunResult result = run_to_its_end(asked);
  std::string readme = file_text(source + "/README.md");
  EXPECT_NE(readme.find("$ duoscan --map examples/old.bin examples/new.bin </dev/zero\n" +
                        result.output + "```\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(file_text(source + "/examples/map.svg"), file_text(dir.path_of("map.svg")));
  EXPECT_NE(
      readme.find("![The map of examples/old.bin against examples/new.bin](examples/map.svg)"),
      std::string::npos);
}

}  // namespace
}  // namespace e2e
