/*
 * Runs a private sshd for a test and builds the ssh command line that reaches it. The constructor
 * creates a folder for keys, known_hosts, configuration and log, starts sshd as a direct child,
 * and watches the log until it reports listening, trying again with another port when the chosen
 * one was taken. rsh, rsh_words and remote are built from the port, folder, host and user it
 * stored. Sessions are found by walking parent pids in /proc, which is why the destructor cuts
 * them while the listener still lives, then stops it and removes the folder.
 */
#include "support/ssh_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// A file that can't be opened gives an empty string, not an error. The /proc scans depend on this,
// as a process may end between readdir and the open, and so does polling the log.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inner block closes, and so flushes, the stream before the mode is set. chmod makes the mode
// exact whatever the umask is, also for a file that existed before.
void write_text(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  ::chmod(path.c_str(), mode);
}

// A port on 127.0.0.1 that nothing listens on now.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back. The port is
  // released again on return, so another process may take it before sshd binds it; the constructor
  // retries for that case.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("bind: " + std::string(std::strerror(errno)));
  }
  int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// sshd refuses keys whose directory, or one above it, others may write to (StrictModes):
// the server's folder goes under the working directory unless that is such a place.
bool others_may_write_above(const std::string& path) {
  std::filesystem::path at = std::filesystem::absolute(path);
  for (; !at.empty(); at = at.parent_path()) {
    // 022 covers group and others: 0755 passes, 0775 and 1777 count as writable. A level that
    // can't be examined is skipped.
    struct stat info;
    if (::stat(at.c_str(), &info) == 0 && (info.st_mode & 022) != 0) return true;
    // The root's parent path is the root itself, so without this the loop would never end.
    if (at == at.root_path()) break;
  }
  return false;
}

// The pids of the processes whose parent is parent.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Keeps just the purely numeric names, which are the processes.
    if (pid <= 0 || *end != '\0') continue;
    std::string stat = read_text("/proc/" + std::string(entry->d_name) + "/stat");
    // The command name in parentheses may itself hold blanks or a parenthesis, so parsing starts
    // after the last one. From "812 (sshd) S 640 ..." this reads state S and parent 640.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

}  // namespace

// Arguments in cmdline are separated by NUL bytes, not blanks, so text that spans two words with a
// blank is not found. The calling process is scanned too, and matches if its own command line
// holds the text.
bool process_runs_with(const std::string& text) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string command = read_text("/proc/" + std::string(entry->d_name) + "/cmdline");
    if (command.find(text) != std::string::npos) found = true;
  }
  ::closedir(proc);
  return found;
}

// Needs at least one word, the first a path, since posix_spawn does no PATH search. Returns 127
// when the program can't be started and 128 when a signal ended it. Standard input is /dev/null,
// so the program can't wait for typed input.
int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (const std::string& word : argv)
    words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, words[0], &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return 127;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

SshServer::SshServer() {
  const char* sshd = "/usr/sbin/sshd";
  if (::access(sshd, X_OK) != 0)
    throw std::runtime_error("no /usr/sbin/sshd: install openssh-server (scripts/packages.sh)");
  std::string base = std::filesystem::current_path().string();
  // /var/tmp is normally writable by others as well; the second check, on the finished folder,
  // then turns StrictModes off in the configuration.
  if (others_may_write_above(base)) base = "/var/tmp";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  std::string pattern = base + "/duoscan-sshd-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  dir_ = pattern;
  bool strict = !others_may_write_above(dir_);
  // Run as root, sshd wants its privilege separation directory.
  if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
  // Without a passwd entry user_ stays empty and remote() leaves out the user part.
  if (passwd* entry = ::getpwuid(::geteuid())) user_ = entry->pw_name;
  host_ = "127.0.0.1";
  // host_key identifies the server and user_key logs the client in. ssh-keygen writes a .pub file
  // beside each, from which known_hosts and authorized_keys are made.
  for (const char* key : {"host_key", "user_key"}) {
    if (run_program({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "duoscan-test",
                     "-f", dir_ + "/" + key}) != 0)
      throw std::runtime_error("ssh-keygen failed");
  }
  write_text(dir_ + "/authorized_keys", read_text(dir_ + "/user_key.pub"), 0600);

  // The port appears in both known_hosts and the configuration, so each attempt writes them anew.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    // An entry for a port other than 22 has the form "[host]:port key". rsh_words demands strict
    // host key checking, so ssh would refuse the server without this line.
    write_text(dir_ + "/known_hosts",
               "[" + host_ + "]:" + std::to_string(port_) + " " + read_text(dir_ + "/host_key.pub"),
               0600);
    // Login works by key alone. MaxStartups leaves room for many connections that are still
    // authenticating, and LogLevel must be at least INFO for the "Server listening" line awaited
    // below to be logged.
    write_text(dir_ + "/sshd_config",
               "ListenAddress " + host_ +
                   "\n"
                   "Port " +
                   std::to_string(port_) +
                   "\n"
                   "HostKey " +
                   dir_ +
                   "/host_key\n"
                   "AuthorizedKeysFile " +
                   dir_ +
                   "/authorized_keys\n"
                   "PidFile none\n"
                   "UsePAM no\n"
                   "PasswordAuthentication no\n"
                   "KbdInteractiveAuthentication no\n"
                   "PubkeyAuthentication yes\n"
                   "PermitRootLogin prohibit-password\n" +
                   std::string(strict ? "StrictModes yes\n" : "StrictModes no\n") +
                   "AllowTcpForwarding no\n"
                   "X11Forwarding no\n"
                   "PrintMotd no\n"
                   "PrintLastLog no\n"
                   "MaxStartups 100\n"
                   "LogLevel INFO\n",
               0600);
    std::string log = dir_ + "/sshd.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC empties the log for each attempt, so the checks below don't see messages of an
    // earlier one.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string config = dir_ + "/sshd_config";
    // -D keeps sshd in the foreground, so pid_ is the server itself and can be waited for; -e logs
    // to standard error, which goes to the log file.
    std::vector<std::string> argv = {sshd, "-D", "-e", "-f", config};
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    for (std::string& word : argv)
      words.push_back(word.data());
    words.push_back(nullptr);
    int error = ::posix_spawn(&pid_, sshd, &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
      throw std::runtime_error("cannot start sshd: " + std::string(std::strerror(error)));
    // Up to 100 looks 50 ms apart, about 5 seconds in all.
    for (int waited = 0; waited < 100; ++waited) {
      if (read_text(log).find("Server listening") != std::string::npos) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The pid has been reaped and may be reused, so it must not be signalled below or by a
        // later call.
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    // Only a port clash is worth another attempt; any other failure would repeat, so it is
    // reported with the log.
    if (read_text(log).find("Address already in use") == std::string::npos)
      throw std::runtime_error("sshd did not start:\n" + read_text(log));
  }
  throw std::runtime_error("sshd found no free port");
}

SshServer::~SshServer() {
  if (pid_ > 0) {
    // Has to come before the SIGTERM: once the listener is gone its sessions get another parent
    // and can't be found through pid_.
    cut_sessions();
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::error_code ignored;
  // The error_code form doesn't throw on a file system error, which matters in a destructor.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// Shuts out the machine's own ssh setup: no user or system configuration, no agent keys beyond the
// given one, no other known hosts. BatchMode makes ssh fail where it would otherwise prompt and
// hang the test.
std::vector<std::string> SshServer::rsh_words() const {
  return {"/usr/bin/ssh",
          "-F",
          "/dev/null",
          "-p",
          std::to_string(port_),
          "-i",
          dir_ + "/user_key",
          "-o",
          "IdentitiesOnly=yes",
          "-o",
          "UserKnownHostsFile=" + dir_ + "/known_hosts",
          "-o",
          "GlobalKnownHostsFile=/dev/null",
          "-o",
          "StrictHostKeyChecking=yes",
          "-o",
          "BatchMode=yes",
          "-o",
          "LogLevel=ERROR",
          "-o",
          "KexAlgorithms=curve25519-sha256"};
}

// Single quotes keep a folder path with blanks in one word, as in '-i' '/a b/user_key'. No word
// may hold a single quote itself.
std::string SshServer::rsh() const {
  std::string command;
  for (const std::string& word : rsh_words()) {
    if (!command.empty()) command += ' ';
    command += "'" + word + "'";
  }
  return command;
}

std::string SshServer::remote(const std::string& path) const {
  return (user_.empty() ? "" : user_ + "@") + host_ + ":" + path;
}

void SshServer::cut_sessions() {
  if (pid_ <= 0) return;
  // A session's children are listed and killed before the session process, as they couldn't be
  // traced through it afterwards. Deeper descendants are not followed. The listener is the parent
  // of the sessions, so reaping them is left to it.
  for (pid_t session : children_of(pid_)) {
    for (pid_t child : children_of(session))
      ::kill(child, SIGKILL);
    ::kill(session, SIGKILL);
  }
}

std::string SshServer::log() const {
  return read_text(dir_ + "/sshd.log");
}

}  // namespace e2e
