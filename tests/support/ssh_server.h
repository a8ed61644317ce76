// A real OpenSSH server for the tests of files on other hosts: started by the test as its
// own process on 127.0.0.1 on a free port, with a host key and an authorised key made for
// it, and stopped with the test. The machine's own ssh service is never touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class SshServer {
 public:
  // Throws std::runtime_error, with sshd's log, when the server cannot be started.
  SshServer();
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // The remote shell that reaches it, for --rsh: ssh with the test's keys, in batch mode.
  std::string rsh() const;
  // The same, as separate words, for a wrapper script.
  std::vector<std::string> rsh_words() const;
  // [user@]host:path of a file on this host through the server.
  std::string remote(const std::string& path) const;
  const std::string& host() const { return host_; }
  int port() const { return port_; }

  // Ends every session the server runs now, as a cut connection would: the server itself
  // goes on listening.
  void cut_sessions();
  // What the server logged so far.
  std::string log() const;

 private:
  std::string dir_;
  std::string host_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Whether a process runs whose command line holds text.
bool process_runs_with(const std::string& text);

// Runs a program (full path) with arguments and waits for it; returns its exit status.
int run_program(const std::vector<std::string>& argv);

}  // namespace e2e
