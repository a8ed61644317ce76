#include "compare/scan.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "compare/first_difference.h"

namespace compare {

namespace {

constexpr std::int64_t byte_scan_length = 100;

// How far the window moves for each length of equal prefix, largest first: a whole window
// when all of it is equal, down to the stretch the byte scan covers.
constexpr std::array<std::int64_t, 6> rungs = {10000, 5000, 2500, 1000, 500, 100};
static_assert(rungs.front() == static_cast<std::int64_t>(window_size));
static_assert(rungs.back() == byte_scan_length);
// Each rung is smaller than the one before: the first that fits is the largest.
static_assert(std::adjacent_find(rungs.begin(), rungs.end(), std::less_equal<>()) == rungs.end());

// The offset just past the range (the largest offset stands for itself).
std::int64_t past_range(const Range& range) {
  return range.end_offset == std::numeric_limits<std::int64_t>::max() ? range.end_offset
                                                                      : range.end_offset + 1;
}

// Tells whoever follows the scan where its passes have come to.
void pass_reached(const ScanContext& context, std::int64_t offset) {
  if (context.observer) context.observer->reached(offset);
}

ScanEnd end_of_range(const ScanContext& context, const Range& range) {
  context.findings.range_done();
  return {report::Flow::range_done, past_range(range)};
}

// The first 100 bytes of the window, one by one, with a poll before each. Returns go_on,
// or how the scan ended; offset becomes the next offset not yet compared.
report::Flow byte_scan_one_by_one(const ScanContext& context,
                                  report::ScanObserver* difference_observer,
                                  std::int64_t window_offset, std::int64_t end_offset,
                                  std::int64_t& offset) {
  const unsigned char* window1 = context.files.window(Side::file1);
  const unsigned char* window2 = context.files.window(Side::file2);
  constexpr WindowIndex scan_end(byte_scan_length);
  for (WindowIndex i = WindowIndex::first(); i < scan_end; ++i) {
    std::int64_t byte_offset = window_offset + i.number();
    offset = byte_offset;
    report::Flow flow = report::react_to_key(context.console, context.keyboard.poll_key());
    if (flow != report::Flow::go_on) return flow;
    // Compared as distances: offsets near the largest one must not overflow.
    if (i.number() > end_offset - window_offset) return report::Flow::range_done;
    unsigned char x1 = window1[i.number()];
    unsigned char x2 = window2[i.number()];
    if (x1 != x2) {
      if (difference_observer) difference_observer->difference(byte_offset, x1, x2);
      flow = context.findings.difference(byte_offset, x1, x2);
      if (flow != report::Flow::go_on) {
        offset = byte_offset + 1;
        return flow;
      }
    }
  }
  return report::Flow::go_on;
}

// Window positions from..to, their polls made: each run of differing bytes among them goes
// to the findings and the observer in one call, found by the word-at-a-time searches.
report::Flow hand_over_runs(const ScanContext& context, report::ScanObserver* difference_observer,
                            std::int64_t window_offset, std::int64_t from, std::int64_t to,
                            std::int64_t& offset) {
  const unsigned char* window1 = context.files.window(Side::file1);
  const unsigned char* window2 = context.files.window(Side::file2);
  std::int64_t i = from;
  while (i < to) {
    i += static_cast<std::int64_t>(
        first_difference(window1 + i, window2 + i, static_cast<std::size_t>(to - i)));
    if (i >= to) break;
    auto run = static_cast<std::int64_t>(
        first_equal(window1 + i, window2 + i, static_cast<std::size_t>(to - i)));
    std::int64_t taken = 0;
    report::Flow flow =
        context.findings.differing_run(window_offset + i, window1 + i, window2 + i, run, taken);
    if (difference_observer)
      difference_observer->differing_run(window_offset + i, window1 + i, window2 + i, taken);
    if (flow != report::Flow::go_on) {
      offset = window_offset + i + taken;
      return flow;
    }
    i += run;
  }
  return report::Flow::go_on;
}

// The same byte scan for findings that never wait for a key: the polls of many positions
// are made at once (a keyboard makes them in one go), then the bytes they cover are
// compared. A poll that ends the run still comes after the bytes before it, as one by one.
report::Flow byte_scan_in_runs(const ScanContext& context,
                               report::ScanObserver* difference_observer,
                               std::int64_t window_offset, std::int64_t end_offset,
                               std::int64_t& offset) {
  // The positions inside the range; a window that reaches past the end polls once more,
  // before the end test of the first position past it.
  // Compared as a distance: an end at the largest offset (a stream's, not known yet) must
  // not overflow.
  std::int64_t in_range = end_offset - window_offset < byte_scan_length
                              ? end_offset - window_offset + 1
                              : byte_scan_length;
  std::int64_t poll_end = in_range < byte_scan_length ? in_range + 1 : byte_scan_length;
  std::int64_t done = 0;
  while (done < poll_end) {
    device::Polls polls = context.keyboard.poll_many(poll_end - done);
    std::int64_t polled = done + std::max<std::int64_t>(polls.count, 1);
    bool key_ends = polls.key == device::esc_key || polls.key == device::input_ended;
    std::int64_t compared = std::min(key_ends ? polled - 1 : polled, in_range);
    report::Flow flow =
        hand_over_runs(context, difference_observer, window_offset, done, compared, offset);
    if (flow != report::Flow::go_on) return flow;
    offset = window_offset + polled - 1;
    if (key_ends) return report::react_to_key(context.console, polls.key);
    if (polled > in_range) return report::Flow::range_done;
    done = polled;
  }
  return report::Flow::go_on;
}

// The first 100 bytes of the window, with a poll before each. Returns go_on, or how the
// scan ended; offset becomes the next offset not yet compared. The observers of the bytes
// are told those compared.
report::Flow byte_scan(const ScanContext& context, report::ScanObserver* difference_observer,
                       std::int64_t window_offset, std::int64_t end_offset, std::int64_t& offset) {
  // Findings that may pause take each byte right after its poll: the keys typed after a
  // pause are the pause's, not polls' made before it.
  report::Flow flow =
      context.findings.may_wait()
          ? byte_scan_one_by_one(context, difference_observer, window_offset, end_offset, offset)
          : byte_scan_in_runs(context, difference_observer, window_offset, end_offset, offset);
  // The bytes compared go to those who read them, after the differences among them.
  if (context.observer && context.observer->wants_bytes()) {
    std::int64_t compared = flow == report::Flow::go_on ? byte_scan_length : offset - window_offset;
    if (compared > 0) {
      context.observer->compared(window_offset, compared, context.files.window(Side::file1),
                                 context.files.window(Side::file2), false);
    }
  }
  return flow;
}

// What the windows passed over unread hold: zeros in both files (holes, or past both ends),
// or bytes the file layer knows alike in both.
enum class Unread { holes, equal };

// Passes over windows that would compare equal, each stepping a whole window: they are
// counted instead, each with its poll, and told as holes or as compared and equal. Moves
// window_offset past them; go_on unless a poll or the end of the range ended the run.
report::Flow skip_windows(const ScanContext& context, const Range& range,
                          std::int64_t& window_offset, std::int64_t windows, Unread unread) {
  constexpr auto step = static_cast<std::int64_t>(window_size);
  // The passes up to the one whose step goes past the end, that one included.
  std::int64_t to_end = (range.end_offset - window_offset) / step + 1;
  std::int64_t passes = std::min(windows, to_end);
  auto tell = [&](std::int64_t from, std::int64_t to) {
    if (!context.observer) return;
    if (unread == Unread::holes) {
      context.observer->passed_holes(from, to);
    } else {
      context.observer->passed_equal(from, to);
    }
  };
  // The polls may stop short after one that waited for input; the passes after it look
  // at the files again.
  device::Polls polls = context.keyboard.poll_many(passes);
  report::Flow flow = report::react_to_key(context.console, polls.key);
  if (polls.count == to_end) {
    tell(window_offset, past_range(range));
    if (flow == report::Flow::go_on) return report::Flow::range_done;
    // The last pass's poll follows the whole range, as where the windows are read.
    window_offset = past_range(range);
    return flow;
  }
  std::int64_t from = window_offset;
  window_offset += polls.count * step;
  tell(from, window_offset);
  pass_reached(context, window_offset);
  return flow;
}

}  // namespace

std::int64_t ladder_step(std::size_t equal_prefix) {
  for (std::int64_t rung : rungs) {
    if (equal_prefix >= static_cast<std::size_t>(rung)) return rung;
  }
  return 0;
}

namespace {

// reached: kept at the offset below which every offset has been compared, for an end that
// comes by an exception.
ScanEnd scan_range(const ScanContext& context, const Range& asked, std::int64_t& reached) {
  // A stream's end, once reached, may end the range sooner.
  Range range = asked;
  report::ScanObserver* difference_observer =
      context.observer && context.observer->wants_differences() ? context.observer : nullptr;
  report::ScanObserver* bytes_observer =
      context.observer && context.observer->wants_bytes() ? context.observer : nullptr;
  // Nobody takes the differences one by one, or the findings take them as runs: each
  // window is compared whole, its runs of differences found word by word, and it is
  // handed to the observers of the bytes, which count what they need.
  const bool whole_windows = context.findings.takes_runs() ||
                             (!difference_observer && !context.findings.wants_differences());
  std::int64_t window_offset = range.start_offset;
  std::int64_t waits = context.keyboard.waits();
  for (;;) {
    reached = window_offset;
    // After a wait for a key (a page pause, input that was slow to come) the files may
    // have changed: what was read ahead of the scan is read again.
    if (context.keyboard.waits() != waits) {
      waits = context.keyboard.waits();
      context.files.read_afresh();
    }
    std::int64_t windows = context.files.zero_windows(window_offset);
    Unread unread = Unread::holes;
    if (windows == 0) {
      windows = context.files.equal_windows(window_offset);
      unread = Unread::equal;
    }
    if (windows > 0) {
      report::Flow flow = skip_windows(context, range, window_offset, windows, unread);
      if (flow == report::Flow::range_done) return end_of_range(context, range);
      if (flow != report::Flow::go_on) return {flow, window_offset};
      continue;
    }
    context.files.read_window(Side::file1, window_offset);
    context.files.read_window(Side::file2, window_offset);
    if (std::int64_t shorter = context.files.shorter_known_length(); shorter < range.min_length) {
      end_range_at(range, shorter);
      context.findings.shorter_file_ends(shorter);
      if (context.observer) context.observer->shorter_file_ends(shorter);
    }
    const unsigned char* window1 = context.files.window(Side::file1);
    const unsigned char* window2 = context.files.window(Side::file2);
    std::size_t equal_prefix = first_difference(window1, window2, window_size);
    // The bytes of the window that lie in the range. The distance to the range's last
    // byte is compared before the 1 is added: a range that ends at the largest offset
    // would overflow.
    std::int64_t to_last = range.end_offset - window_offset;
    std::int64_t in_range = to_last < static_cast<std::int64_t>(window_size)
                                ? to_last + 1
                                : static_cast<std::int64_t>(window_size);
    std::int64_t window_step = ladder_step(equal_prefix);
    if (whole_windows) {
      window_step = static_cast<std::int64_t>(window_size);
      if (static_cast<std::int64_t>(equal_prefix) < in_range &&
          (difference_observer || context.findings.wants_differences())) {
        std::int64_t offset = window_offset;
        report::Flow flow =
            hand_over_runs(context, difference_observer, window_offset,
                           static_cast<std::int64_t>(equal_prefix), in_range, offset);
        if (flow != report::Flow::go_on) return {flow, offset};
      }
      if (bytes_observer) {
        bytes_observer->compared(window_offset, in_range, window1, window2,
                                 static_cast<std::int64_t>(equal_prefix) >= in_range);
      }
    } else if (window_step == 0) {
      std::int64_t offset = window_offset;
      report::Flow flow =
          byte_scan(context, difference_observer, window_offset, range.end_offset, offset);
      if (flow == report::Flow::range_done) return end_of_range(context, range);
      if (flow != report::Flow::go_on) return {flow, offset};
      window_step = byte_scan_length;
    } else if (bytes_observer) {
      bytes_observer->compared(window_offset, std::min(window_step, in_range), window1, window2,
                               true);
    }
    bool past_end = window_step > range.end_offset - window_offset;
    if (!past_end) window_offset += window_step;
    pass_reached(context, window_offset);
    report::Flow flow = report::react_to_key(context.console, context.keyboard.poll_key());
    if (flow != report::Flow::go_on) return {flow, past_end ? past_range(range) : window_offset};
    if (past_end) break;
  }
  return end_of_range(context, range);
}

}  // namespace

ScanEnd scan(const ScanContext& context, const Range& range) {
  std::int64_t reached = range.start_offset;
  ScanEnd end;
  try {
    end = scan_range(context, range, reached);
  } catch (...) {
    // A read that failed, a file cut during the run, a reader gone: the observers hear the
    // end all the same, and what they hold goes out before the run tells why.
    if (context.observer) context.observer->ended(report::Flow::failed, reached);
    throw;
  }
  if (context.observer) context.observer->ended(end.flow, end.offset);
  return end;
}

}  // namespace compare
