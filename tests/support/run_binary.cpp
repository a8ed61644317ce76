/*
 * Starts the built duoscan program with fork and execve, its standard streams wired as a
 * RunRequest asks, and collects what it writes. run_duoscan makes a whole run in one call: pipes,
 * spawn, a read loop bounded by a deadline, then the reaping. RunningDuoscan keeps the pid and the
 * read ends as members instead, so a test can mix reading, signals and waiting; its waits go on
 * draining the pipes, since a child facing a full pipe would block and never get further. In both,
 * a descriptor of -1 stands for a stream that is no longer read.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef DUOSCAN_BINARY
#error "DUOSCAN_BINARY must name the built duoscan executable"
#endif

namespace e2e {

namespace {

std::runtime_error system_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Taken from the monotonic clock, so a change of the wall clock can't stretch or cut a deadline.
// 12 s and 345678901 ns give 12345.
std::int64_t now_milliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_child(const RunRequest& request, const std::vector<char*>& argv,
                              const std::vector<char*>& envp, int output_fd, int error_fd) {
  // Comes before the opens below, so relative output and input paths are resolved in the new
  // directory. A failed step shows up as the child's exit status: 125 here, 124 for the output
  // file, 126 for the input file, 127 for execve.
  if (!request.working_directory.empty() && ::chdir(request.working_directory.c_str()) != 0)
    ::_exit(125);
  if (request.output_closed) {
    // Closed last, so that no open below takes its place.
  } else if (!request.output_path.empty()) {
    int path_fd = ::open(request.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (path_fd < 0) ::_exit(124);
    ::dup2(path_fd, 1);
  } else {
    ::dup2(output_fd, 1);
  }
  // Descriptor 1 has to be in place by now, because this copies whatever it refers to. The copies
  // made by dup2 lose the close-on-exec flag, so they survive execve while the pipe's original
  // descriptors do not.
  if (request.errors_with_output) {
    ::dup2(1, 2);
  } else {
    ::dup2(error_fd, 2);
  }
  if (request.input_path.empty()) {
    ::close(0);
  } else {
    int input_fd = ::open(request.input_path.c_str(), O_RDONLY);
    if (input_fd < 0) ::_exit(126);
    ::dup2(input_fd, 0);
  }
  if (request.output_closed) ::close(1);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Appends what is waiting on fd; returns false once the writer has closed it.
bool drain(int fd, std::string& into) {
  // Relies on fd being non-blocking: if exactly 65536 bytes wait, the first read fills the buffer
  // and the second gets EAGAIN, where a blocking pipe would hang. A short read returns at once and
  // leaves end of file to the next poll. A read error other than EINTR and EAGAIN counts as
  // closed.
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) return true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    return false;
  }
}

// Starts duoscan with standard output and standard error on the given descriptors.
pid_t spawn_duoscan(const RunRequest& request, int output_fd, int error_fd) {
  // Everything that allocates happens before the fork, so the child has nothing left to do but
  // system calls. argv and envp point into words and environment, which therefore must not change
  // once the pointers are taken. With a launcher, argv[0] is its first word, and execve does no
  // PATH search for it.
  std::vector<std::string> words = request.launcher;
  words.push_back(DUOSCAN_BINARY);
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // The request's entries go ahead of the inherited ones. A name present in both is passed twice,
  // and getenv in the usual C libraries returns the first.
  std::vector<std::string> environment = request.environment;
  std::vector<char*> envp;
  envp.reserve(environment.size());
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  for (char** entry = environ; *entry != nullptr; ++entry)
    envp.push_back(*entry);
  envp.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) throw system_error("fork");
  // start_child never returns, so the line after this runs in the parent alone.
  if (child == 0) start_child(request, argv, envp, output_fd, error_fd);
  return child;
}

// Close-on-exec keeps the program from inheriting the test's read ends, which would hide that a
// reader has gone. Just the read end is made non-blocking, as drain needs; the child writes to an
// ordinary blocking pipe.
void make_pipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) throw system_error("pipe");
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
}

// Reads what is waiting on the open ones of output and errors, waiting at most
// timeout_ms for the first of it; a descriptor the writer has closed becomes -1.
void read_streams(int& output_fd, std::string& output, int& error_fd, std::string& errors,
                  std::int64_t timeout_ms) {
  // poll skips negative descriptors, so a stream already closed needs no special case.
  struct pollfd watch[2] = {{output_fd, POLLIN, 0}, {error_fd, POLLIN, 0}};
  // A timeout and an interrupted poll both return with nothing read; callers loop and check their
  // own deadline.
  if (::poll(watch, 2, static_cast<int>(timeout_ms)) <= 0) return;
  // POLLHUP can come with data still in the pipe, so drain reads the rest before the descriptor is
  // given up.
  if (output_fd >= 0 && (watch[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
      !drain(output_fd, output)) {
    ::close(output_fd);
    output_fd = -1;
  }
  if (error_fd >= 0 && (watch[1].revents & (POLLIN | POLLHUP | POLLERR)) &&
      !drain(error_fd, errors)) {
    ::close(error_fd);
    error_fd = -1;
  }
}

}  // namespace

RunResult run_duoscan(const RunRequest& request) {
  int output_pipe[2];
  int error_pipe[2];
  make_pipe(output_pipe);
  make_pipe(error_pipe);
  int output_fd = output_pipe[0];
  int error_fd = error_pipe[0];
  // Nothing reads what the child does not get on these pipes.
  if (request.output_closed || !request.output_path.empty()) {
    ::close(output_fd);
    output_fd = -1;
  }
  // Closed before the fork, so the pipe has no reader from the child's first instruction on.
  if (request.errors_reader_gone) {
    ::close(error_fd);
    error_fd = -1;
  }
  // The parent's write ends must be closed after the spawn: while it holds one, end of file never
  // comes and the loop below would last until the deadline. With errors_with_output the error pipe
  // then has no writer once the child has called execve, so it ends early and errors stays empty.
  pid_t child = spawn_duoscan(request, output_pipe[1], error_pipe[1]);
  ::close(output_pipe[1]);
  ::close(error_pipe[1]);

  RunResult result;
  const std::int64_t deadline = now_milliseconds() + request.timeout_seconds * 1000LL;
  while (output_fd >= 0 || error_fd >= 0) {
    std::int64_t left = deadline - now_milliseconds();
    if (left <= 0) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    read_streams(output_fd, result.output, error_fd, result.errors, left);
  }
  if (output_fd >= 0) ::close(output_fd);
  if (error_fd >= 0) ::close(error_fd);

  // The pipes close when the process ends, so this wait is short; after a kill it is
  // immediate.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal, like a timeout, leaves exited false and exit_status at -1.
  if (!result.timed_out && WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  }
  return result;
}

// timeout_seconds plays no part here; the waiting methods take their own limits.
RunningDuoscan::RunningDuoscan(const RunRequest& request) {
  int output_pipe[2];
  int error_pipe[2];
  make_pipe(output_pipe);
  make_pipe(error_pipe);
  pid_ = spawn_duoscan(request, output_pipe[1], error_pipe[1]);
  ::close(output_pipe[1]);
  ::close(error_pipe[1]);
  output_fd_ = output_pipe[0];
  error_fd_ = error_pipe[0];
}

RunningDuoscan::~RunningDuoscan() {
  // running() also reaps a child that has ended, so the signal goes out only while the pid still
  // belongs to this child. SIGKILL ends a stopped child too.
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait_for_exit(-1);
  }
  if (output_fd_ >= 0) ::close(output_fd_);
  if (error_fd_ >= 0) ::close(error_fd_);
}

bool RunningDuoscan::wait_for_output(std::string_view text, std::int64_t timeout_ms) {
  const std::int64_t deadline = now_milliseconds() + timeout_ms;
  // Searches everything read since the start, so text that came earlier succeeds at once. The
  // search precedes the deadline check, so text that arrives in the last slice still counts.
  while (output_.find(text) == std::string::npos) {
    std::int64_t left = deadline - now_milliseconds();
    if (left <= 0 || (output_fd_ < 0 && error_fd_ < 0)) return false;
    read_streams(output_fd_, output_, error_fd_, errors_, std::min<std::int64_t>(left, 10));
  }
  return true;
}

void RunningDuoscan::read_for(std::int64_t duration_ms) {
  const std::int64_t deadline = now_milliseconds() + duration_ms;
  for (std::int64_t left = duration_ms; left > 0; left = deadline - now_milliseconds()) {
    // With nothing left to read, this sleeps for the remaining time; returning early would make
    // the loops that call read_for(5) spin.
    if (output_fd_ < 0 && error_fd_ < 0) {
      ::poll(nullptr, 0, static_cast<int>(left));
      return;
    }
    read_streams(output_fd_, output_, error_fd_, errors_, std::min<std::int64_t>(left, 10));
  }
}

void RunningDuoscan::read_to_the_end(std::int64_t timeout_ms) {
  const std::int64_t deadline = now_milliseconds() + timeout_ms;
  while (output_fd_ >= 0 || error_fd_ >= 0) {
    std::int64_t left = deadline - now_milliseconds();
    if (left <= 0) return;
    read_streams(output_fd_, output_, error_fd_, errors_, std::min<std::int64_t>(left, 10));
  }
}

void RunningDuoscan::close_output() {
  if (output_fd_ >= 0) ::close(output_fd_);
  output_fd_ = -1;
}

// waitpid hands out an ending once, so ended_ and the status are stored here and later calls don't
// ask again. After death by a signal exit_status_ stays -1.
bool RunningDuoscan::running() {
  if (ended_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
  return false;
}

bool RunningDuoscan::wait_until_stopped(std::int64_t timeout_ms) {
  const std::int64_t deadline = now_milliseconds() + timeout_ms;
  for (;;) {
    int status = 0;
    // WUNTRACED reports stops as well as endings. An ending seen here is consumed, so it has to be
    // recorded just as running() does.
    pid_t seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (seen == pid_ && WIFSTOPPED(status)) return true;
    if (seen == pid_) {
      // It ended instead.
      ended_ = true;
      if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
      return false;
    }
    if (now_milliseconds() >= deadline) return false;
    read_for(5);
  }
}

void RunningDuoscan::resume() {
  ::kill(pid_, SIGCONT);
}

// A negative timeout waits without limit. False means either a timeout or death by a signal;
// running() tells them apart.
bool RunningDuoscan::wait_for_exit(std::int64_t timeout_ms) {
  const std::int64_t deadline = now_milliseconds() + timeout_ms;
  while (running()) {
    if (timeout_ms >= 0 && now_milliseconds() >= deadline) return false;
    read_for(5);
  }
  return exit_status_ >= 0;
}

// The child must not have been reaped yet, because its /proc entry goes away then. Only the
// spawned process itself is counted, not any children it has.
std::int64_t RunningDuoscan::cpu_milliseconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command name, which is in parentheses and may hold blanks:
  // state is the first, utime and stime the 12th and 13th.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  std::int64_t ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stoll(field);
  }
  // Ticks become milliseconds: at 100 ticks a second, 250 ticks give 2500.
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

std::string bytes_of(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values)
    bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace e2e
