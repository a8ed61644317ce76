// The cost of one difference line written to redirected output, and of finding the first
// difference in two equal windows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "compare/file_access.h"
#include "compare/first_difference.h"
#include "device/console.h"
#include "report/difference_line.h"

namespace {

// Redirected output whose bytes go nowhere; counts them so the work is not dropped.
class DiscardSink final : public device::OutputSink {
 public:
  void write(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    bytes_ += size;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

void run_lines(benchmark::State& state, std::int64_t first_offset) {
  DiscardSink sink;
  std::uint64_t lines = 0;
  {
    device::Console console(sink);
    std::int64_t offset = first_offset;
    unsigned char x1 = 0;
    for ([[maybe_unused]] auto _ : state) {
      report::put_difference_line(console, offset, x1, static_cast<unsigned char>(x1 ^ 0x5A));
      ++offset;
      ++x1;
      ++lines;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes()));
}

// Offsets of up to 8 digits: the offset field keeps its 8 places.
void BM_difference_line_small_offset(benchmark::State& state) {
  run_lines(state, 1000);
}
BENCHMARK(BM_difference_line_small_offset);

// Offsets past 99999999: the field widens and the line grows beyond the usual width.
void BM_difference_line_large_offset(benchmark::State& state) {
  run_lines(state, 123456789);
}
BENCHMARK(BM_difference_line_large_offset);

// A window of varied bytes; two calls give two equal windows.
std::vector<unsigned char> equal_window() {
  std::vector<unsigned char> window(compare::window_size);
  for (std::size_t i = 0; i < window.size(); ++i)
    window[i] = static_cast<unsigned char>(i * 31 + 7);
  return window;
}

void count_window_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(compare::window_size));
}

void BM_first_difference_equal_window(benchmark::State& state) {
  std::vector<unsigned char> a = equal_window(), b = equal_window();
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    std::size_t at = compare::first_difference(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(at);
  }
  count_window_bytes(state);
}
BENCHMARK(BM_first_difference_equal_window);

// The C library's comparison over the same windows, for reference.
void BM_memcmp_equal_window(benchmark::State& state) {
  std::vector<unsigned char> a = equal_window(), b = equal_window();
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    int result = std::memcmp(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(result);
  }
  count_window_bytes(state);
}
BENCHMARK(BM_memcmp_equal_window);

}  // namespace
