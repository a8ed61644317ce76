/*
 * Runs a child process on three pipes and offers the waiting and reading calls its parent needs.
 * start_child makes the pipes, spawns the child and returns the parent's ends in a Child, or an
 * errno value in its error field. end_child takes that Child back: it closes the pipes, waits with
 * growing force, and resets the fields so that no descriptor or pid is used again.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

extern char** environ;

namespace platform {

namespace {

// Setting -1 makes a second close do nothing, where the old number might by then belong to another
// file.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// Waits for pid up to ms milliseconds; true when it has ended, its status in status.
bool wait_for(int pid, int ms, int& status) {
  // Looks first and sleeps after, so ms 0 still checks once. With ms 25 it looks at 0, 10, 20 and
  // 30, then gives up.
  for (int waited = 0;; waited += 10) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      status = 0;
      return true;
    }
    if (waited >= ms) return false;
    timespec pause{0, 10L * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

Child start_child(const std::vector<std::string>& argv, bool own_session) {
  Child child;
  if (argv.empty()) {
    child.error = ENOENT;
    return child;
  }
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  int errors_of_child[2] = {-1, -1};
  // O_CLOEXEC keeps the parent's ends out of the child; a child holding the writing end of its own
  // input would never read its end. The copies made by dup2 lack the flag and stay open.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0 ||
      ::pipe2(errors_of_child, O_CLOEXEC) != 0) {
    // Saved before the closes below, which may change errno.
    child.error = errno;
    for (int* pipe : {to_child, from_child, errors_of_child}) {
      close_fd(pipe[0]);
      close_fd(pipe[1]);
    }
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors_of_child[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals and the signal mask outlast an exec, so both are reset for the child.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
    sigaddset(&defaults, signal);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (const std::string& word : argv)
    words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  pid_t pid = -1;
  int error = ::posix_spawnp(&pid, words[0], &actions, &attributes, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child has its own copies now. If the parent kept the writing ends, its reads would never
  // come to an end.
  close_fd(to_child[0]);
  close_fd(from_child[1]);
  close_fd(errors_of_child[1]);
  if (error != 0) {
    child.error = error;
    close_fd(to_child[1]);
    close_fd(from_child[0]);
    close_fd(errors_of_child[0]);
    return child;
  }
  child.pid = pid;
  child.input = to_child[1];
  child.output = from_child[0];
  child.errors = errors_of_child[0];
  return child;
}

int end_child(Child& child, int grace_ms) {
  // A child blocked on writing to its output is let go at once.
  close_fd(child.input);
  close_fd(child.output);
  int status = 0;
  // A child that never started has pid -1, and kill would take that as every process it may
  // signal.
  if (child.pid > 0 && !wait_for(child.pid, grace_ms, status)) {
    ::kill(child.pid, SIGTERM);
    if (!wait_for(child.pid, 1000, status)) {
      ::kill(child.pid, SIGKILL);
      wait_for(child.pid, 60000, status);
    }
  }
  close_fd(child.errors);
  child.pid = -1;
  return exit_code_of(status);
}

int wait_readable(const int* fds, int count, int timeout_ms) {
  pollfd polled[4];
  if (count > 4) count = 4;
  for (int i = 0; i < count; ++i)
    polled[i] = {fds[i], POLLIN, 0};
  for (;;) {
    int ready = ::poll(polled, static_cast<nfds_t>(count), timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    for (int i = 0; i < count; ++i) {
      // POLLHUP and POLLERR are reported unasked, so a closed pipe counts here too.
      if (polled[i].revents != 0) return i;
    }
    return -1;
  }
}

bool reader_gone(int fd) {
  // No events are asked for: poll reports errors and hang-ups regardless, and the zero timeout
  // keeps it from waiting.
  pollfd polled{fd, 0, 0};
  if (::poll(&polled, 1, 0) < 0) return false;
  return (polled.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

long read_some(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

}  // namespace platform
