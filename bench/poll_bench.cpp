// The cost of a key poll that finds nothing: redirected input that gives 0 bytes, and a
// terminal keyboard with nothing typed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "device/keyboard.h"
#include "device/terminal_keyboard.h"
#include "platform/clock.h"
#include "platform/key_input.h"

namespace {

void BM_poll_redirected_dev_zero(benchmark::State& state) {
  int fd = ::open("/dev/zero", O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open /dev/zero");
    return;
  }
  {
    device::RedirectedKeyboard keyboard(fd, [] {});
    for ([[maybe_unused]] auto _ : state) {
      int key = keyboard.poll_key();
      benchmark::DoNotOptimize(key);
    }
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_poll_redirected_dev_zero);

// A terminal at which nothing is ever typed; a poll must never wait.
class SilentInput final : public platform::KeyInput {
 public:
  std::size_t read_now(unsigned char*, std::size_t) override {
    ++reads;
    return 0;
  }
  platform::InputState wait(std::int64_t) override {
    ++waits;
    return platform::InputState::timed_out;
  }
  void discard() override {}
  bool ended() const override { return false; }

  std::uint64_t reads = 0;
  std::uint64_t waits = 0;
};

void run_terminal_polls(benchmark::State& state, device::Clock clock) {
  SilentInput input;
  std::uint64_t looks = 0;
  device::TerminalKeyboard keyboard(
      input, [&looks] { ++looks; }, std::move(clock));
  for ([[maybe_unused]] auto _ : state) {
    int key = keyboard.poll_key();
    benchmark::DoNotOptimize(key);
  }
  if (input.waits != 0) state.SkipWithError("a poll waited");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  auto per_poll = [&state](std::uint64_t n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  state.counters["reads/poll"] = per_poll(input.reads);
  state.counters["looks/poll"] = per_poll(looks);
}

// The real steady clock: reads of the terminal are limited by time.
void BM_poll_terminal_silent(benchmark::State& state) {
  run_terminal_polls(state, platform::steady_milliseconds);
}
BENCHMARK(BM_poll_terminal_silent);

// A clock that moves a millisecond at every reading: every clock check reads the terminal.
void BM_poll_terminal_silent_fast_clock(benchmark::State& state) {
  std::int64_t now = 0;
  run_terminal_polls(state, [&now] { return ++now; });
}
BENCHMARK(BM_poll_terminal_silent_fast_clock);

}  // namespace
