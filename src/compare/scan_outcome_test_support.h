// For tests: a whole scan of files "a" and "b" of a file layer, and what it wrote and how
// it ended, so that two ways of reading the same files can be held against each other.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>

#include "compare/file_access.h"
#include "compare/range.h"
#include "compare/scan.h"
#include "device/console.h"
#include "device/scripted_keyboard_test_support.h"
#include "device/string_sink_test_support.h"
#include "report/pager.h"
#include "report/reported_findings.h"

namespace compare {

// What a scan wrote and how it ended.
struct Outcome {
  report::Flow flow = report::Flow::go_on;
  std::string output;
  std::int64_t polls = 0;
  std::string failure;  // the message and place of a FileError

  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "flow " << static_cast<int>(outcome.flow) << ", " << outcome.polls
             << " polls, failure '" << outcome.failure << "', output:\n"
             << outcome.output;
}

// Scans "a" and "b" over [start, end] with this keyboard, no page pauses; each read as
// its `as` says.
inline Outcome scan_outcome(FileLayer& layer, std::size_t read_ahead_size, std::int64_t start,
                            std::int64_t end, device::ScriptedKeyboard& keyboard,
                            platform::OpenAs as1 = platform::OpenAs::file,
                            platform::OpenAs as2 = platform::OpenAs::file) {
  Outcome outcome;
  device::StringSink sink;
  device::Console console(sink);
  ComparedFiles files(layer, read_ahead_size);
  EXPECT_EQ(files.open_files(FileToOpen{"a", as1}, FileToOpen{"b", as2}), OpenFailure::none);
  Range range =
      fix_range(start, end, files.file_length(Side::file1), files.file_length(Side::file2));
  report::Pager pager(console, keyboard, 0, 14);
  report::ReportedFindings findings(console, pager);
  try {
    outcome.flow = scan({files, console, keyboard, findings}, range).flow;
  } catch (const FileError& error) {
    outcome.failure = error.message() + " in " + error.place();
  }
  console.flush();
  outcome.output = sink.bytes;
  outcome.polls = keyboard.polls;
  return outcome;
}

// The same with these keys, then no key or (end_after_keys) the end of the input.
inline Outcome scan_outcome(FileLayer& layer, std::size_t read_ahead_size, std::int64_t start,
                            std::int64_t end, const std::deque<int>& keys, bool end_after_keys,
                            platform::OpenAs as1 = platform::OpenAs::file,
                            platform::OpenAs as2 = platform::OpenAs::file) {
  device::ScriptedKeyboard keyboard(keys, end_after_keys);
  return scan_outcome(layer, read_ahead_size, start, end, keyboard, as1, as2);
}

// Bytes that differ from offset to offset, so that equal windows are equal by content.
inline std::string varied_bytes(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    text[i] = static_cast<char>('a' + i * 7 % 23);
  return text;
}

}  // namespace compare
