#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef DUOSCAN_BINARY
#error "DUOSCAN_BINARY must name the built duoscan executable"
#endif

namespace e2e {

namespace {

std::runtime_error system_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::int64_t now_milliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_child(const RunRequest& request, const std::vector<char*>& argv,
                              const std::vector<char*>& envp, int output_fd, int error_fd) {
  if (!request.working_directory.empty() && ::chdir(request.working_directory.c_str()) != 0)
    ::_exit(125);
  ::dup2(output_fd, 1);
  ::dup2(error_fd, 2);
  if (request.input_path.empty()) {
    ::close(0);
  } else {
    int input_fd = ::open(request.input_path.c_str(), O_RDONLY);
    if (input_fd < 0) ::_exit(126);
    ::dup2(input_fd, 0);
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Appends what is waiting on fd; returns false once the writer has closed it.
bool drain(int fd, std::string& into) {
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

}  // namespace

RunResult run_duoscan(const RunRequest& request) {
  std::vector<std::string> words = request.launcher;
  words.push_back(DUOSCAN_BINARY);
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = request.environment;
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  for (char** entry = environ; *entry != nullptr; ++entry)
    envp.push_back(*entry);
  envp.push_back(nullptr);

  int output_pipe[2];
  int error_pipe[2];
  if (::pipe2(output_pipe, O_CLOEXEC) != 0) throw system_error("pipe");
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) throw system_error("pipe");

  pid_t child = ::fork();
  if (child < 0) throw system_error("fork");
  if (child == 0) start_child(request, argv, envp, output_pipe[1], error_pipe[1]);
  ::close(output_pipe[1]);
  ::close(error_pipe[1]);
  ::fcntl(output_pipe[0], F_SETFL, O_NONBLOCK);
  ::fcntl(error_pipe[0], F_SETFL, O_NONBLOCK);

  RunResult result;
  const std::int64_t deadline = now_milliseconds() + request.timeout_seconds * 1000LL;
  bool output_open = true;
  bool error_open = true;
  while (output_open || error_open) {
    std::int64_t left = deadline - now_milliseconds();
    if (left <= 0) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    struct pollfd watch[2] = {{output_open ? output_pipe[0] : -1, POLLIN, 0},
                              {error_open ? error_pipe[0] : -1, POLLIN, 0}};
    int ready = ::poll(watch, 2, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      ::kill(child, SIGKILL);
      break;
    }
    if (output_open && (watch[0].revents & (POLLIN | POLLHUP | POLLERR)))
      output_open = drain(output_pipe[0], result.output);
    if (error_open && (watch[1].revents & (POLLIN | POLLHUP | POLLERR)))
      error_open = drain(error_pipe[0], result.errors);
  }
  ::close(output_pipe[0]);
  ::close(error_pipe[0]);

  // The pipes close when the process ends, so this wait is short; after a kill it is
  // immediate.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  }
  return result;
}

std::string bytes_of(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values)
    bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace e2e
