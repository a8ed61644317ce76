/*
 * Starts python3 with both its output streams on one pipe, reads that pipe to its end, then
 * collects the exit status; a failure on the way leaves ok false.
 */
#include "support/python_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace e2e {

PythonResult run_python(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"python3", "-c", script};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // argv points into the strings of words, which must stay unchanged until the spawn.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  PythonResult result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    result.output = "no pipe for python3";
    return result;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  pid_t child = -1;
  int spawned = ::posix_spawnp(&child, "python3", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  char chunk[512];
  // Reading comes before waitpid, as a child blocked on a full pipe would never exit. The end is
  // seen only because the parent has closed its own write end.
  for (;;) {
    ssize_t got = ::read(ends[0], chunk, sizeof chunk);
    if (got > 0) {
      result.output.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(ends[0]);
  if (spawned != 0) {
    result.output = "python3 could not be started";
    return result;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // Death by a signal counts as failure too.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace e2e
