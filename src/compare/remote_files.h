// The file layer of a comparison in which a file lies on another host. Both files are
// digested block by block at their own ends, level by level, and only where the digests
// differ do bytes travel; every block whose digests agree reads as zeros in both files,
// so that the scan finds exactly the differences that reading both files whole would find,
// and the scan is told where they agree, so that it passes over them unread.
// Holes are each file's own, asked of its end: the scan passes over the same ones.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/block_digests.h"
#include "compare/file_access.h"
#include "compare/remote_link.h"
#include "compare/remote_name.h"
#include "platform/thread.h"

namespace compare {

// Whether either name is one of a file on another host.
bool names_remote_file(const std::string& file1_name, const std::string& file2_name);

class RemoteFileLayer final : public FileLayer {
 public:
  explicit RemoteFileLayer(RemoteSettings settings);
  ~RemoteFileLayer() override;

  platform::OpenResult open(const std::string& name, platform::OpenAs as) override;
  platform::LengthResult length(int fd) override;
  platform::ReadResult read_at(int fd, std::int64_t offset, unsigned char* buffer,
                               std::size_t size) override;
  platform::ReadResult read_next(int fd, unsigned char* buffer, std::size_t size) override;
  platform::Extent extent_at(int fd, std::int64_t offset) override;
  void close(int fd) override;
  std::string failure_cause() const override { return cause_; }
  void will_read(int fd, std::int64_t from, std::int64_t to) override;
  std::int64_t bytes_digested() const override { return bytes_digested_; }
  std::int64_t agreed_end(int fd, std::int64_t offset) override;
  void show_rows_near_differences(std::int64_t rows, std::int64_t row_bytes,
                                  std::int64_t range_start) override;

 private:
  // A local file's first-level digests from its start, taken on a thread of their own
  // while the other end is started, before the range is known; they serve the asks of
  // blocks that are these.
  struct EarlyDigests {
    std::unique_ptr<BlockDigester> digester;
    std::int64_t length = 0;
    std::atomic<bool> stop{false};
    std::vector<remote::Digest> digests;
    platform::Thread thread;  // last: ended first
  };
  struct Handle {
    std::string name;
    int fd = -1;  // of a local file
    std::unique_ptr<RemoteLink> link;
    std::int64_t length = 0;
    bool open = false;
    // Where the scan's offset 0 lies in the file (a skip, a start offset), and how far
    // it reads; -1: not told.
    std::int64_t base = 0;
    std::int64_t reads_to = -1;
    std::unique_ptr<EarlyDigests> early;  // of a local file
  };
  // What a source is asked for: digests of blocks, or bytes.
  struct Ask {
    bool extent = false;  // the stretch at offset, as the file system tells it
    bool bytes = false;
    std::int64_t offset = 0;
    std::int64_t block_size = 0;  // digests
    std::int64_t count = 0;       // of blocks, or of bytes
  };
  struct Answer {
    platform::Extent stretch;
    std::vector<remote::Digest> digests;
    std::vector<unsigned char> bytes;
  };
  // One side of the comparison: a local file digested here, or a link.
  struct Source {
    Handle* handle = nullptr;
    std::unique_ptr<BlockDigester> digester;  // local
    std::vector<remote::Digest> early;        // first-level digests from the file's start
    std::int64_t next_id = 0;
    std::deque<std::pair<std::int64_t, Ask>> waiting;  // asked, not yet answered
    std::map<std::int64_t, Answer> answered;           // answered before they were needed
  };
  // A stretch of the files whose digests agree (no bytes), or one that differs and whose
  // bytes are held for both.
  struct Segment {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool differs = false;
    // Of both files where they differ; where they agree, empty, or in bytes[0] the bytes
    // both files hold there (rows a view shows near a difference).
    std::vector<unsigned char> bytes[2];
  };
  // A fault of one side, thrown while resolving.
  struct SideFault {
    int side;
    int error;
    std::string cause;
  };
  struct Fault {
    int side = 0;
    int error = 0;
    std::string cause;  // empty for a local read error, told by its errno alone
  };

  Handle& handle(int fd) { return *handles_.at(static_cast<std::size_t>(fd)); }
  // Starts digesting the local files open now, while a remote end is started.
  void digest_early();
  static void digest_early_on(void* argument);
  static void stop_early(Handle& file);
  // The digests of a local file, those taken early first.
  BlockDigester::Result local_digests(Source& source, const Ask& ask);
  // Sets up the two sources from the files open now; false on a fault.
  bool start();
  std::int64_t submit(int side, const Ask& ask);
  Answer take(int side, std::int64_t id);
  // The answers to one ask of each side, the local ones taken first, while the other end
  // works on its own.
  std::array<Answer, 2> take_both(const std::array<std::int64_t, 2>& ids);
  std::array<std::int64_t, 2> submit_both(const Ask& ask);
  // Resolves the next blocks of the current span (a few of those that differ, with the
  // agreeing ones before them); false at the end of what is covered.
  bool resolve_step();
  // Digests the blocks at the lower levels: the small blocks that differ are left in runs_.
  void resolve_differing(const std::vector<std::int64_t>& blocks);
  // Fetches the next batch of runs_ from both ends.
  void fetch_runs();
  void ask_spans_ahead();
  void emit(Segment segment);
  // Where the rows shown near the differing bytes of segment begin and end, rounded out to
  // small blocks; an empty stretch when no rows are shown.
  std::pair<std::int64_t, std::int64_t> shown_near(const Segment& segment) const;
  // The bytes both files hold from start to end, where their digests agree: read from the
  // local file, or fetched from one end when both are remote.
  std::vector<unsigned char> alike_bytes(std::int64_t start, std::int64_t end);
  // Gives the agreeing segments resolved from start on their bytes.
  void hold_bytes_from(std::int64_t start);
  // Below it every segment is final: none will yet be given its bytes.
  std::int64_t settled() const;
  // Resolves until everything below end is known, or a fault stops it.
  void resolve_to(std::int64_t end);
  void drop_before(std::int64_t offset);
  void record_fault(const SideFault& fault);
  // A fault when fewer bytes arrived than the file's length promised.
  void check_arrived(int side, const Ask& ask, std::int64_t arrived) const;
  int side_of(int fd) const;

  RemoteSettings settings_;
  std::vector<std::unique_ptr<Handle>> handles_;
  std::map<std::string, std::unique_ptr<RemoteLink>> parked_;  // links of the existence check
  std::string cause_;

  bool started_ = false;
  std::array<Source, 2> sources_;
  std::optional<Fault> fault_;
  // What is digested, in offsets of the scan: from 0 (each file's base) to cover_end_.
  std::int64_t cover_end_ = 0;
  struct Span {
    std::int64_t start = 0;
    std::int64_t blocks = 0;
    std::array<std::int64_t, 2> ids{};
  };
  std::deque<Span> spans_;  // asked for at the first level, not yet resolved
  // The span being resolved: where it ends, its first-level blocks that differ, and how
  // many of those are resolved.
  bool in_span_ = false;
  std::int64_t span_end_ = 0;
  std::vector<std::int64_t> span_differing_;
  std::size_t span_done_ = 0;
  // Runs of small blocks that differ, not yet fetched, and where the blocks that hold them end.
  std::deque<std::pair<std::int64_t, std::int64_t>> runs_;
  std::int64_t runs_end_ = 0;
  std::int64_t next_span_ = 0;
  std::int64_t span_blocks_ = 0;
  // In offsets of the scan, from each file's base.
  std::deque<Segment> segments_;
  std::int64_t frontier_ = 0;  // every offset below it is resolved
  std::array<std::int64_t, 2> last_read_{};
  // Read at both ends for their first-level digests (each byte of data once): the local
  // count, and the remote blocks that held data (not the zero block) as far as the file
  // reaches.
  std::int64_t bytes_digested_ = 0;
  // The rows a view shows near each difference: -1, none. How far past a stretch a
  // difference may lie that shows rows in it; up to where the agreeing segments that follow
  // the last difference are given their bytes.
  std::int64_t shown_rows_ = -1;
  std::int64_t row_bytes_ = 1;
  std::int64_t range_start_ = 0;
  std::int64_t shown_reach_ = 0;
  std::int64_t hold_until_ = 0;
};

}  // namespace compare
