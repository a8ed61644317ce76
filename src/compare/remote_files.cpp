/*
 * Lets a scan compare two files, either of which may be on another host, while moving few bytes.
 * start() asks both sides for digests of large blocks, resolve_step() narrows those that differ
 * level by level, fetch_runs() gets the bytes of the small ones left, and emit() appends the
 * outcome to segments_, a gapless row of stretches ending at frontier_. read_at() and agreed_end()
 * push the frontier on and answer from the segments. Inside, offsets count from each file's base;
 * will_read() and show_rows_near_differences() must come before the first read. Only early
 * digesting has a thread of its own.
 */
#include "compare/remote_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/file.h"

namespace compare {

namespace {

using remote::level_sizes;

// Doubles as "no limit": sums that would overflow stop here.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
// Spans of first-level blocks asked for at once: small at first, so that a short run asks
// for little, then twice as large each time.
constexpr std::int64_t first_span_blocks = 16;
// Reached from the first size in four doublings: 32, 64, 128, 256.
constexpr std::int64_t last_span_blocks = 256;
// Spans asked for ahead of the one being resolved, so that the other end is never idle.
constexpr std::size_t spans_ahead = 3;
// First-level blocks that differ, digested together at the lower levels.
constexpr std::size_t differing_together = 4;
// The bytes of small blocks that differ fetched together, from each end.
constexpr std::int64_t fetched_together = remote::max_read_size;

// A span and a split each travel as one ask, which may not want more digests than this.
static_assert(last_span_blocks <= remote::max_digest_count);
static_assert(remote::blocks_per_split <= remote::max_digest_count);

// For offsets from 0 up: % rounds towards zero, so a negative offset would move up instead.
std::int64_t align_down(std::int64_t offset, std::int64_t size) {
  return offset - offset % size;
}

// With size 10, 25 becomes 34 and then 30, while 30 becomes 39 and stays 30.
std::int64_t align_up(std::int64_t offset, std::int64_t size) {
  // The sum below would overflow here, so the last whole multiple that fits is the answer, though
  // it may lie below offset.
  if (offset > largest - size) return align_down(largest, size);
  return align_down(offset + size - 1, size);
}

// b must not be negative, or largest - b would itself overflow.
std::int64_t saturated_sum(std::int64_t a, std::int64_t b) {
  return a > largest - b ? largest : a + b;
}

}  // namespace

bool names_remote_file(const std::string& file1_name, const std::string& file2_name) {
  return remote_name(file1_name).has_value() || remote_name(file2_name).has_value();
}

RemoteFileLayer::RemoteFileLayer(RemoteSettings settings) : settings_(std::move(settings)) {}

RemoteFileLayer::~RemoteFileLayer() {
  for (auto& handle : handles_) {
    // The digesting thread reads through this descriptor, so it is joined before the descriptor is
    // closed.
    stop_early(*handle);
    if (handle->open && handle->fd >= 0) platform::close_file(handle->fd);
  }
}

// Covers the local files opened so far, so one opened after the remote file is digested from
// start() on instead. Once started, the digesters belong to sources_.
void RemoteFileLayer::digest_early() {
  if (started_) return;
  for (auto& handle : handles_) {
    if (!handle->open || handle->fd < 0 || handle->early) continue;
    auto early = std::make_unique<EarlyDigests>();
    early->digester = std::make_unique<BlockDigester>(handle->fd, handle->length);
    early->length = handle->length;
    // The thread holds a plain pointer to the EarlyDigests, which stays put when the unique_ptr
    // moves. If no thread can be had it is dropped, and start() makes a digester of its own.
    if (early->thread.start(digest_early_on, early.get())) handle->early = std::move(early);
  }
}

void RemoteFileLayer::digest_early_on(void* argument) {
  auto& early = *static_cast<EarlyDigests*>(argument);
  const std::int64_t size = level_sizes[0];
  // As many as one ask may take: the digests are kept until the blocks are asked for.
  std::int64_t blocks = std::min(align_up(early.length, size) / size, remote::max_digest_count);
  auto go_on = [&early] { return !early.stop; };
  // Goes in steps of sixteen blocks, 40 blocks as 16, 16 and 8. The digests always form a run from
  // block 0 of the file, which is what lets local_digests() find one by its index.
  while (!early.stop && static_cast<std::int64_t>(early.digests.size()) < blocks) {
    auto done = static_cast<std::int64_t>(early.digests.size());
    BlockDigester::Result result = early.digester->digests(
        done * size, size, std::min(first_span_blocks, blocks - done), go_on);
    // Those before a failed read only: the ask of that block reads it again and tells it.
    early.digests.insert(early.digests.end(), result.digests.begin(), result.digests.end());
    if (result.error != 0) break;
  }
}

// After the join the digests and the digester can be used from the calling thread without a lock.
void RemoteFileLayer::stop_early(Handle& file) {
  if (!file.early) return;
  file.early->stop = true;
  file.early->thread.join();
}

// Takes what it can from the early digests and has the digester do the rest, so an ask may be
// answered half from each. If early digesting got to block 20, an ask for blocks 16 to 47 takes 16
// to 19 from memory and reads from 20 on.
BlockDigester::Result RemoteFileLayer::local_digests(Source& source, const Ask& ask) {
  const std::int64_t size = level_sizes[0];
  BlockDigester::Result result;
  std::int64_t taken = 0;
  // Early blocks are cut from the start of the file. When the base is no multiple of the block
  // size the asked blocks straddle them, and nothing can be reused.
  if (ask.block_size == size && ask.offset % size == 0) {
    std::int64_t first = ask.offset / size;
    for (; taken < ask.count && first + taken < static_cast<std::int64_t>(source.early.size());
         ++taken) {
      const remote::Digest& digest = source.early[static_cast<std::size_t>(first + taken)];
      result.digests.push_back(digest);
      // Counted as the other end's are: a block of data that is not the zero block.
      if (digest == remote::zero_digest(0)) continue;
      std::int64_t start = ask.offset + taken * size;
      // The last block may be partly past the end of the file; only its bytes within the file
      // count.
      result.bytes_read += std::clamp<std::int64_t>(source.handle->length - start, 0, size);
    }
  }
  if (taken == ask.count) return result;
  BlockDigester::Result rest = source.digester->digests(ask.offset + taken * ask.block_size,
                                                        ask.block_size, ask.count - taken);
  result.digests.insert(result.digests.end(), rest.digests.begin(), rest.digests.end());
  result.bytes_read += rest.bytes_read;
  result.error = rest.error;
  result.error_offset = rest.error_offset;
  return result;
}

// The fd handed back is an index into handles_, not a descriptor of the system. Handles are only
// ever appended, so an index stays good after other files are closed.
platform::OpenResult RemoteFileLayer::open(const std::string& name, platform::OpenAs as) {
  auto handle = std::make_unique<Handle>();
  handle->name = name;
  cause_.clear();
  if (std::optional<RemoteName> remote = remote_name(name)) {
    auto parked = parked_.find(name);
    if (parked != parked_.end()) {
      // A link left by close() is already open and knows its length, so the other end need not be
      // started again.
      handle->link = std::move(parked->second);
      parked_.erase(parked);
    } else {
      // The local file is digested while the other end starts.
      digest_early();
      handle->link = std::make_unique<RemoteLink>(settings_, *remote);
      if (!handle->link->open()) {
        cause_ = handle->link->cause();
        return {-1, handle->link->open_error()};
      }
    }
    handle->length = handle->link->length();
  } else {
    platform::OpenResult opened = platform::open_for_reading(name, as);
    if (opened.error != 0) return opened;
    // A stream cannot be digested ahead of the scan, nor read twice.
    if (opened.stream) {
      platform::close_file(opened.fd);
      cause_ = "a stream is not compared with a file on another host";
      return {-1, EINVAL, opened.kind, false};
    }
    handle->fd = opened.fd;
    platform::LengthResult length = platform::length_of(opened.fd);
    // A length that cannot be had counts as 0 here; length() asks again and corrects it when it
    // succeeds.
    handle->length = length.error == 0 ? length.length : 0;
  }
  handle->open = true;
  handles_.push_back(std::move(handle));
  return {static_cast<int>(handles_.size() - 1), 0};
}

// A remote length is the one learned when the link was opened; a local one is measured at each
// call, and the last good value is kept.
platform::LengthResult RemoteFileLayer::length(int fd) {
  Handle& file = handle(fd);
  if (file.link) return {file.length, 0, false};
  platform::LengthResult length = platform::length_of(file.fd);
  if (length.error == 0) file.length = length.length;
  return length;
}

void RemoteFileLayer::close(int fd) {
  Handle& file = handle(fd);
  if (!file.open) return;
  file.open = false;
  // Comes before the descriptor is closed, since the thread may be in the middle of a read from
  // it.
  stop_early(file);
  if (file.fd >= 0) platform::close_file(file.fd);
  file.fd = -1;
  if (!file.link) return;
  // The existence check's link serves the open that follows it.
  if (!started_ && parked_.find(file.name) == parked_.end()) {
    // Kept under the name for the next open() of it. Once the scan has started, or when one is
    // already kept for that name, the link is ended instead.
    parked_[file.name] = std::move(file.link);
    return;
  }
  file.link->end(1000);
}

// open() turns local streams away, and the reads served here all go by offset.
platform::ReadResult RemoteFileLayer::read_next(int, unsigned char*, std::size_t) {
  return {0, EBADF};
}

// Both are offsets of the file; a negative end sets no limit. start() works out the covered range
// from them once, so later calls would not change it.
void RemoteFileLayer::will_read(int fd, std::int64_t from, std::int64_t to) {
  Handle& file = handle(fd);
  file.base = from;
  file.reads_to = to;
}

int RemoteFileLayer::side_of(int fd) const {
  for (int side = 0; side < 2; ++side) {
    if (sources_[static_cast<std::size_t>(side)].handle ==
        handles_.at(static_cast<std::size_t>(fd)).get())
      return side;
  }
  // The handle is not one of the two that start() picked.
  return -1;
}

// The first two open handles, in the order they were opened, become sides 0 and 1. A failure is
// left in fault_ as well as returned, since the callers here go by fault_.
bool RemoteFileLayer::start() {
  // Set before anything can fail, so that a start that failed is not tried again by the next read.
  started_ = true;
  std::size_t side = 0;
  for (auto& handle : handles_) {
    if (!handle->open || side == 2) continue;
    Source& source = sources_[side++];
    source.handle = handle.get();
    if (handle->link) continue;
    // Joined first: the digests and the digester are moved out of reach of the thread below.
    stop_early(*handle);
    if (handle->early) {
      source.digester = std::move(handle->early->digester);
      source.early = std::move(handle->early->digests);
      handle->early.reset();
    } else {
      source.digester = std::make_unique<BlockDigester>(handle->fd, handle->length);
    }
  }
  if (side != 2) {
    fault_ = Fault{0, EBADF, "two files must be open"};
    return false;
  }
  // From each file's base to the end of the longer one, or where the scan stops reading.
  std::int64_t longest = 0;
  std::int64_t reads = largest;
  for (const Source& source : sources_) {
    const Handle& file = *source.handle;
    longest = std::max(longest, file.length - file.base);
    if (file.reads_to >= 0) reads = std::min(reads, file.reads_to - file.base);
  }
  // Whole blocks, so that the division in ask_spans_ahead() leaves no rest. With blocks of 100
  // bytes and files of 120 and 250, the cover ends at 300.
  cover_end_ = align_up(std::max<std::int64_t>(std::min(longest, reads), 0), level_sizes[0]);
  frontier_ = 0;
  next_span_ = 0;
  span_blocks_ = first_span_blocks;
  last_read_ = {0, 0};
  try {
    ask_spans_ahead();
  } catch (const SideFault& fault) {
    fault_ = Fault{fault.side, fault.error, fault.cause};
    return false;
  }
  return true;
}

// A remote side is sent the ask at once; for a local one it is only noted, and the work is done in
// take(). That is why submitting many asks before taking the first saves round trips.
std::int64_t RemoteFileLayer::submit(int side, const Ask& asked) {
  Source& source = sources_[static_cast<std::size_t>(side)];
  std::int64_t id = source.next_id++;
  // In the offsets of the file.
  Ask ask = asked;
  ask.offset += source.handle->base;
  if (RemoteLink* link = source.handle->link.get()) {
    try {
      if (ask.extent) {
        link->send(remote::FrameType::extent_request, remote::extent_request_payload(ask.offset));
      } else if (ask.bytes) {
        link->send(remote::FrameType::read_request,
                   remote::read_request_payload({ask.offset, ask.count}));
      } else {
        link->send(remote::FrameType::digest_request,
                   remote::digest_request_payload({ask.offset, ask.block_size, ask.count}));
      }
    } catch (const RemoteFault& fault) {
      throw SideFault{side, EIO, fault.what()};
    }
  }
  // The order of this queue must be the order of sending: take() matches each frame to the ask at
  // its front.
  source.waiting.emplace_back(id, ask);
  return id;
}

// The id must come from submit() on the same side and be taken once, as its answer is moved out.
// Remote answers may be taken in another order than asked: with 5, 6 and 7 waiting, taking 7
// receives all three and keeps 5 and 6 in answered.
RemoteFileLayer::Answer RemoteFileLayer::take(int side, std::int64_t id) {
  Source& source = sources_[static_cast<std::size_t>(side)];
  if (auto found = source.answered.find(id); found != source.answered.end()) {
    Answer answer = std::move(found->second);
    source.answered.erase(found);
    return answer;
  }
  if (source.digester) {
    auto asked = std::find_if(source.waiting.begin(), source.waiting.end(),
                              [id](const auto& waiting) { return waiting.first == id; });
    Ask ask = asked->second;
    source.waiting.erase(asked);
    Answer answer;
    if (ask.bytes) {
      // Starts as zeros, so what lies past the end of the file reads as zeros, as it does for a
      // remote side.
      answer.bytes.resize(static_cast<std::size_t>(ask.count));
      std::int64_t arrived = 0;
      int error = source.digester->read(ask.offset, answer.bytes.data(), ask.count, &arrived);
      if (error != 0) throw SideFault{side, error, ""};
      check_arrived(side, ask, arrived);
    } else {
      BlockDigester::Result result = local_digests(source, ask);
      if (result.error != 0) throw SideFault{side, result.error, ""};
      if (ask.block_size == level_sizes[0]) bytes_digested_ += result.bytes_read;
      answer.digests = std::move(result.digests);
    }
    return answer;
  }
  RemoteLink& link = *source.handle->link;
  // The answers come in the order of the asks: those before this one are kept.
  for (;;) {
    if (source.waiting.empty()) throw SideFault{side, EIO, link.name().host + ": no such ask"};
    auto [waiting_id, ask] = source.waiting.front();
    source.waiting.pop_front();
    Answer answer;
    try {
      remote::Frame frame = link.receive();
      if (frame.type == remote::FrameType::read_failed) {
        remote::Failure failure = remote::read_failure(frame);
        throw SideFault{side, failure.error,
                        link.name().host + ": read error at offset " +
                            std::to_string(failure.offset) + ": " + failure.text};
      }
      if (ask.extent) {
        remote::Stretch stretch = remote::read_extent(frame, ask.offset);
        answer.stretch = {stretch.hole, stretch.end};
      } else if (ask.bytes) {
        if (frame.type != remote::FrameType::data ||
            frame.payload.size() > static_cast<std::size_t>(ask.count))
          throw remote::ProtocolError("an answer that was not asked for");
        check_arrived(side, ask, static_cast<std::int64_t>(frame.payload.size()));
        answer.bytes = std::move(frame.payload);
        // Padded to the full count so that both sides' bytes have equal length even where one file
        // has ended.
        answer.bytes.resize(static_cast<std::size_t>(ask.count), 0);
      } else {
        auto level = static_cast<std::size_t>(remote::level_of(ask.block_size));
        answer.digests = remote::read_digests(frame, level, ask.count);
        // Only the first level is counted; the lower levels digest bytes that were counted there
        // already.
        for (std::size_t i = 0; level == 0 && i < answer.digests.size(); ++i) {
          if (answer.digests[i] == remote::zero_digest(level)) continue;
          std::int64_t start = ask.offset + static_cast<std::int64_t>(i) * ask.block_size;
          bytes_digested_ +=
              std::clamp<std::int64_t>(source.handle->length - start, 0, ask.block_size);
        }
      }
    } catch (const RemoteFault& fault) {
      throw SideFault{side, EIO, fault.what()};
    } catch (const remote::ProtocolError& error) {
      // After a frame that does not fit its ask, later frames could no longer be matched to
      // theirs, so the link is given up.
      link.end(0);
      throw SideFault{side, EPROTO,
                      link.name().host + ": the other end breaks the protocol (" +
                          std::string(error.what()) + ")"};
    }
    if (waiting_id == id) return answer;
    source.answered.emplace(waiting_id, std::move(answer));
  }
}

void RemoteFileLayer::check_arrived(int side, const Ask& ask, std::int64_t arrived) const {
  const Handle& file = *sources_[static_cast<std::size_t>(side)].handle;
  // In a file of 100 bytes, an ask for 50 at offset 80 is owed 20. If 15 arrive the file ended at
  // 95, which is a fault; the 30 past the end are owed by nobody.
  std::int64_t promised = std::clamp<std::int64_t>(file.length - ask.offset, 0, ask.count);
  if (arrived >= promised) return;
  // As a local run tells a file cut during the run, never reading zeros in its place.
  std::string where = file.link ? file.link->name().host + ": " : std::string();
  throw SideFault{side, EIO,
                  where + "'" + file.name + "' ended at offset " +
                      std::to_string(ask.offset + arrived) + " during the run; it was " +
                      std::to_string(file.length) + " bytes at the start"};
}

std::array<std::int64_t, 2> RemoteFileLayer::submit_both(const Ask& ask) {
  return {submit(0, ask), submit(1, ask)};
}

// Pass 0 takes the local sides and pass 1 the remote ones, whose answers can be on their way
// meanwhile.
std::array<RemoteFileLayer::Answer, 2> RemoteFileLayer::take_both(
    const std::array<std::int64_t, 2>& ids) {
  std::array<Answer, 2> answers;
  // A local file is digested while the other end digests its own.
  for (int pass = 0; pass < 2; ++pass) {
    for (int side = 0; side < 2; ++side) {
      bool local = sources_[static_cast<std::size_t>(side)].digester != nullptr;
      if (local == (pass == 0))
        answers[static_cast<std::size_t>(side)] = take(side, ids[static_cast<std::size_t>(side)]);
    }
  }
  return answers;
}

void RemoteFileLayer::ask_spans_ahead() {
  while (spans_.size() < spans_ahead && next_span_ < cover_end_) {
    // For a cover of 100 blocks the spans are 16, 32 and then 52, the rest being less than the 64
    // next in turn.
    std::int64_t blocks = std::min(span_blocks_, (cover_end_ - next_span_) / level_sizes[0]);
    Span span;
    span.start = next_span_;
    span.blocks = blocks;
    span.ids = submit_both({false, false, next_span_, level_sizes[0], blocks});
    spans_.push_back(span);
    next_span_ += blocks * level_sizes[0];
    span_blocks_ = std::min(span_blocks_ * 2, last_span_blocks);
  }
}

// Takes the next stretch, which must start at frontier_, and moves the frontier to its end. An
// agreeing segment without bytes is one no view shows.
void RemoteFileLayer::emit(Segment segment) {
  // Callers pass the gap before each difference without checking it; between adjacent ones it is
  // empty.
  if (segment.end <= segment.start) return;
  bool bare = !segment.differs && segment.bytes[0].empty();
  // Agreeing blocks just after a difference, in rows a view shows: with their bytes.
  if (bare && segment.start < hold_until_) {
    std::int64_t split = std::min(segment.end, hold_until_);
    Segment held{segment.start, split, false, {}};
    // May throw, so it comes before frontier_ and segments_ are touched. With hold_until_ at 300,
    // a stretch 200..1000 becomes 200..300 with bytes and 300..1000 without.
    held.bytes[0] = alike_bytes(segment.start, split);
    frontier_ = split;
    segments_.push_back(std::move(held));
    segment.start = split;
    if (segment.end <= segment.start) return;
  }
  frontier_ = segment.end;
  // Bare neighbours are joined, so that agreed_end() can pass over a long stretch in one go.
  if (bare && !segments_.empty() && !segments_.back().differs &&
      segments_.back().bytes[0].empty() && segments_.back().end == segment.start) {
    segments_.back().end = segment.end;
    return;
  }
  segments_.push_back(std::move(segment));
}

void RemoteFileLayer::show_rows_near_differences(std::int64_t rows, std::int64_t row_bytes,
                                                 std::int64_t range_start) {
  // Shown rows start at most rows + 1 rows before a difference, and rounding down to a small block
  // adds less than one block more. With 3 rows of 16 bytes that makes 64 bytes and a small block.
  if (rows < 0 || row_bytes <= 0) return;
  shown_rows_ = rows;
  row_bytes_ = row_bytes;
  range_start_ = range_start;
  // A difference shows rows in the blocks up to this far before it.
  shown_reach_ = saturated_sum(level_sizes.back(), (rows + 1) * row_bytes);
}

// The range whose bytes the view needs, in whole small blocks, or an empty one when no view is set
// or the bytes turn out the same. With 3 rows of 16 bytes from 0 and one difference at 1000, the
// row starts at 992 and the range is 944..1056 before rounding.
std::pair<std::int64_t, std::int64_t> RemoteFileLayer::shown_near(const Segment& segment) const {
  if (shown_rows_ < 0) return {0, 0};
  const std::vector<unsigned char>& one = segment.bytes[0];
  const std::vector<unsigned char>& two = segment.bytes[1];
  std::size_t size = std::min(one.size(), two.size());
  std::size_t first = 0;
  while (first < size && one[first] == two[first])
    ++first;
  if (first == size) return {0, 0};
  std::size_t last = size - 1;
  // Needs no lower bound: it stops at first at the latest.
  while (one[last] == two[last])
    --last;
  // Where the row that holds an offset begins, the rows counted from the range's start.
  auto row_of = [this](std::int64_t at) {
    // With rows of 16 and range_start_ 5, offset 30 gives 35 % 16 = 3, so its row begins at 27.
    // Near 0 the result can be negative, which is cut off below.
    return at - saturated_sum(at, range_start_) % row_bytes_;
  };
  std::int64_t around = shown_rows_ * row_bytes_;
  std::int64_t from = row_of(segment.start + static_cast<std::int64_t>(first)) - around;
  std::int64_t to = saturated_sum(row_of(segment.start + static_cast<std::int64_t>(last)),
                                  saturated_sum(around, row_bytes_));
  const std::int64_t small = level_sizes.back();
  return {align_down(std::max<std::int64_t>(from, 0), small),
          std::min(align_up(to, small), cover_end_)};
}

std::vector<unsigned char> RemoteFileLayer::alike_bytes(std::int64_t start, std::int64_t end) {
  // The digests agree, so either file's bytes are both files' bytes: a local one costs no
  // traffic.
  int side = sources_[1].digester && !sources_[0].digester ? 1 : 0;
  std::vector<std::int64_t> ids;
  // All the pieces are asked for before the first is taken, and each answer is padded to its
  // count, so the result is exactly end - start bytes.
  for (std::int64_t at = start; at < end; at += remote::max_read_size)
    ids.push_back(submit(
        side, {false, true, at, 0, std::min<std::int64_t>(end - at, remote::max_read_size)}));
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(end - start));
  for (std::int64_t id : ids) {
    Answer answer = take(side, id);
    bytes.insert(bytes.end(), answer.bytes.begin(), answer.bytes.end());
  }
  return bytes;
}

// Gives bytes to the agreeing stretches already emitted from start on, for a difference about to
// follow them. A bare segment 100..500 with start 300 is split into 100..300, still bare, and
// 300..500 with bytes.
void RemoteFileLayer::hold_bytes_from(std::int64_t start) {
  // The bytes first, so that a fault leaves the segments as they were.
  std::vector<std::vector<unsigned char>> held;
  for (auto segment = segments_.rbegin(); segment != segments_.rend() && segment->end > start;
       ++segment) {
    if (segment->differs || !segment->bytes[0].empty()) continue;
    held.push_back(alike_bytes(std::max(segment->start, start), segment->end));
  }
  if (held.empty()) return;
  std::deque<Segment> tail;
  while (!segments_.empty() && segments_.back().end > start) {
    tail.push_front(std::move(segments_.back()));
    segments_.pop_back();
  }
  for (Segment& segment : tail) {
    if (!segment.differs && segment.bytes[0].empty()) {
      if (segment.start < start) {
        segments_.push_back({segment.start, start, false, {}});
        segment.start = start;
      }
      // held is in the order from the last segment back.
      segment.bytes[0] = std::move(held.back());
      held.pop_back();
    }
    segments_.push_back(std::move(segment));
  }
}

// Up to here no later difference can turn a bare segment into one with bytes. With the frontier at
// 1000 and a reach of 200 that is 800; at the end of the cover nothing more can come. It may be
// negative early on, which agreed_end() takes as nothing settled.
std::int64_t RemoteFileLayer::settled() const {
  if (frontier_ >= cover_end_) return largest;
  return frontier_ - shown_reach_;
}

// The blocks of one level that differ, from the digests of both sides of the same asks.
static void add_differing(const std::array<std::vector<remote::Digest>, 2>& digests,
                          std::int64_t start, std::int64_t block_size,
                          std::vector<std::int64_t>& differing) {
  // The position in the answer gives the offset: with blocks of 64, the third digest stands for
  // start + 128.
  for (std::size_t i = 0; i < digests[0].size(); ++i) {
    if (digests[0][i] != digests[1][i])
      differing.push_back(start + static_cast<std::int64_t>(i) * block_size);
  }
}

void RemoteFileLayer::resolve_differing(const std::vector<std::int64_t>& blocks) {
  // Each level is asked for all the blocks at once, then answered: one round trip a level.
  std::vector<std::int64_t> parents = blocks;
  for (std::size_t level = 1; level < level_sizes.size(); ++level) {
    std::vector<std::array<std::int64_t, 2>> ids;
    ids.reserve(parents.size());
    for (std::int64_t parent : parents)
      ids.push_back(
          submit_both({false, false, parent, level_sizes[level], remote::blocks_per_split}));
    std::vector<std::int64_t> differing;
    for (std::size_t i = 0; i < parents.size(); ++i) {
      std::array<Answer, 2> answers = take_both(ids[i]);
      add_differing({std::move(answers[0].digests), std::move(answers[1].digests)}, parents[i],
                    level_sizes[level], differing);
    }
    parents = std::move(differing);
  }
  // Runs of adjacent small blocks travel as one read.
  const std::int64_t small = level_sizes.back();
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (std::int64_t block : parents) {
    // Needs the blocks in rising order, which the order of asks and answers keeps. Small blocks 0,
    // 1 and 3 make two runs, 0 to 1 and 3 alone; a run stops growing once it has reached the
    // largest read.
    if (!runs.empty() && runs.back().second == block &&
        runs.back().second - runs.back().first < remote::max_read_size) {
      runs.back().second += small;
    } else {
      runs.emplace_back(block, block + small);
    }
  }
  runs_.insert(runs_.end(), runs.begin(), runs.end());
}

void RemoteFileLayer::fetch_runs() {
  // The bytes held at once stay within one batch: the scan takes them before the next.
  std::vector<std::pair<std::int64_t, std::int64_t>> batch;
  std::int64_t size = 0;
  // The first run is taken whatever its size, or a large one would never leave the queue.
  while (!runs_.empty() && (batch.empty() || size + (runs_.front().second - runs_.front().first) <=
                                                 fetched_together)) {
    size += runs_.front().second - runs_.front().first;
    batch.push_back(runs_.front());
    runs_.pop_front();
  }
  std::vector<std::array<std::int64_t, 2>> ids;
  ids.reserve(batch.size());
  for (auto [start, end] : batch)
    ids.push_back(submit_both({false, true, start, 0, end - start}));
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::array<Answer, 2> answers = take_both(ids[i]);
    // All between the frontier and this run had equal digests at some level, so it agrees.
    emit({frontier_, batch[i].first, false, {}});
    Segment segment{batch[i].first, batch[i].second, true, {}};
    segment.bytes[0] = std::move(answers[0].bytes);
    segment.bytes[1] = std::move(answers[1].bytes);
    // The rows a view shows around its differences, in the blocks that agree about it.
    auto [shown_from, shown_to] = shown_near(segment);
    if (shown_from < shown_to) {
      // Comes before the difference is emitted, while the blocks before it are still the last
      // segments. Those after it get their bytes in emit(), by way of hold_until_.
      hold_bytes_from(shown_from);
      hold_until_ = std::max(hold_until_, shown_to);
    }
    emit(std::move(segment));
  }
  // What agreed after the last block that differs is known too.
  if (runs_.empty()) emit({frontier_, runs_end_, false, {}});
}

// Does one piece of work, in this order: runs left over, then a new span, then the next few
// differing blocks, and last the agreeing rest of the span. False means that the whole cover is
// resolved.
bool RemoteFileLayer::resolve_step() {
  if (!runs_.empty()) {
    fetch_runs();
    return true;
  }
  if (!in_span_) {
    if (spans_.empty()) return false;
    Span span = spans_.front();
    spans_.pop_front();
    // Asked before the answers are waited for, so that the other end has its next work while this
    // span is taken.
    ask_spans_ahead();
    std::array<Answer, 2> answers = take_both(span.ids);
    span_differing_.clear();
    add_differing({std::move(answers[0].digests), std::move(answers[1].digests)}, span.start,
                  level_sizes[0], span_differing_);
    span_done_ = 0;
    span_end_ = span.start + span.blocks * level_sizes[0];
    in_span_ = true;
  }
  if (span_done_ == span_differing_.size()) {
    emit({frontier_, span_end_, false, {}});
    in_span_ = false;
    return true;
  }
  // Ten differing blocks go as 4, 4 and 2.
  std::size_t count = std::min(differing_together, span_differing_.size() - span_done_);
  std::vector<std::int64_t> blocks(
      span_differing_.begin() + static_cast<std::ptrdiff_t>(span_done_),
      span_differing_.begin() + static_cast<std::ptrdiff_t>(span_done_ + count));
  span_done_ += count;
  resolve_differing(blocks);
  // Up to the end of the group's last block all is known but the runs; fetch_runs() emits the
  // stretch up to here once the last run is out.
  runs_end_ = blocks.back() + level_sizes[0];
  if (!runs_.empty()) {
    fetch_runs();
  } else {
    emit({frontier_, runs_end_, false, {}});
  }
  return true;
}

// Does not report a failure: callers see it from fault_ and a frontier short of end. What was
// resolved before the fault can still be read.
void RemoteFileLayer::resolve_to(std::int64_t end) {
  while (frontier_ < end && !fault_) {
    try {
      if (!resolve_step()) break;
    } catch (const SideFault& fault) {
      record_fault(fault);
    }
  }
}

void RemoteFileLayer::record_fault(const SideFault& fault) {
  fault_ = Fault{fault.side, fault.error, fault.cause};
  // Nothing more is asked of either end: each link is ended.
  for (Source& source : sources_) {
    if (source.handle->link) source.handle->link->end(0);
  }
}

void RemoteFileLayer::drop_before(std::int64_t offset) {
  while (!segments_.empty() && segments_.front().end <= offset)
    segments_.pop_front();
}

// Bytes are copied only where they were fetched; where the files agree and no view shows them,
// both sides get zeros, so that a comparison finds them equal. The buffer is therefore not the
// file's content there. Reads must move forward, since segments behind both sides are dropped.
platform::ReadResult RemoteFileLayer::read_at(int fd, std::int64_t offset, unsigned char* buffer,
                                              std::size_t size) {
  if (!started_) start();
  int side = side_of(fd);
  if (side < 0) return {0, EBADF};
  Handle& file = handle(fd);
  auto wanted = static_cast<std::int64_t>(size);
  std::int64_t from = offset - file.base;
  if (from < 0) {
    cause_ = file.name + ": read before the compared range";
    return {0, EIO};
  }
  std::int64_t end = saturated_sum(from, wanted);
  std::int64_t needed = std::min(end, cover_end_);
  // Far enough that no difference to come shows rows in what is read here.
  resolve_to(std::min(saturated_sum(end, shown_reach_), cover_end_));
  // A fault met while resolving beyond what this read needs waits for a later read, and it is told
  // on the side it belongs to.
  if (fault_ && frontier_ < needed && fault_->side == side) {
    cause_ = fault_->cause;
    return {0, fault_->error};
  }
  std::memset(buffer, 0, size);
  for (const Segment& segment : segments_) {
    if (segment.start >= end) break;
    // An agreeing segment has its bytes in slot 0 alone, for both sides.
    std::size_t held = segment.differs ? static_cast<std::size_t>(side) : 0;
    if (segment.bytes[held].empty() || segment.end <= from) continue;
    std::int64_t first = std::max(segment.start, from);
    std::int64_t last = std::min(segment.end, end);
    // For a read of 100..300 and a segment 150..400, 150 bytes go from the segment's start to
    // buffer + 50.
    std::memcpy(buffer + (first - from), segment.bytes[held].data() + (first - segment.start),
                static_cast<std::size_t>(last - first));
  }
  last_read_[static_cast<std::size_t>(side)] = from;
  // The side that lags decides: with reads at 20000 and 10000, only segments ending by 10000 go.
  drop_before(std::min(last_read_[0], last_read_[1]));
  // Only bytes within the file count: a read of 300 at 900 in a file of 1000 tells 100, and one
  // past the end 0.
  return {static_cast<std::size_t>(std::clamp<std::int64_t>(file.length - offset, 0, wanted)), 0};
}

// Tells how far from offset both files are known to agree, or offset itself when the window has to
// be read. The end may lie past the end of the file, as the cover is rounded up to whole blocks,
// so the caller has to bound it.
std::int64_t RemoteFileLayer::agreed_end(int fd, std::int64_t offset) {
  if (!started_) start();
  int side = side_of(fd);
  if (side < 0) return offset;
  const Handle& file = handle(fd);
  std::int64_t from = offset - file.base;
  if (from < 0) return offset;
  // At least a window's worth resolved; a fault is told by the read that reaches it.
  resolve_to(std::min(
      saturated_sum(saturated_sum(from, static_cast<std::int64_t>(window_size)), shown_reach_),
      cover_end_));
  for (const Segment& segment : segments_) {
    if (segment.start > from) break;
    if (segment.end <= from) continue;
    // Segments with bytes are read: a view shows them. Near the frontier a difference still
    // to come may give an agreeing one its bytes.
    std::int64_t end = std::min(segment.end, settled());
    if (segment.differs || !segment.bytes[0].empty() || end <= from) return offset;
    return saturated_sum(end, file.base);
  }
  return offset;
}

platform::Extent RemoteFileLayer::extent_at(int fd, std::int64_t offset) {
  if (!started_) start();
  int side = side_of(fd);
  // Not a compared file: told as data without an end, so that no hole is skipped.
  if (side < 0) return {false, largest};
  Handle& file = handle(fd);
  if (!file.link) return platform::extent_at(file.fd, offset);
  // After a fault all is data: the read that follows tells the fault.
  if (fault_) return {false, offset + 1};
  try {
    Ask ask;
    ask.extent = true;
    ask.offset = offset - file.base;  // in the offsets of the scan, as every ask
    // Digest asks sent ahead are answered first on the same link; take() keeps their answers for
    // the spans that wait for them.
    return take(side, submit(side, ask)).stretch;
  } catch (const SideFault& fault) {
    record_fault(fault);
    return {false, offset + 1};
  }
}

}  // namespace compare
