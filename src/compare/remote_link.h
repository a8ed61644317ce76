// The link to the duoscan that serves a file on another host: the remote shell started as
// a child, the greeting and the open checked, frames sent and received with a timeout, and
// the cause of every fault in words that name the host.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "compare/remote_name.h"
#include "compare/remote_protocol.h"
#include "platform/child_process.h"

namespace compare {

// A fault of the link: what is wrong, in words for the user, the host named first.
class RemoteFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RemoteLink {
 public:
  RemoteLink(const RemoteSettings& settings, RemoteName name);
  ~RemoteLink();
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  // Starts the server and reads its greeting and the answer to the open. On failure the
  // link is ended and cause() says why; open_error() is the errno closest to it.
  bool open();
  const std::string& cause() const { return cause_; }
  int open_error() const { return open_error_; }
  std::int64_t length() const { return length_; }
  const RemoteName& name() const { return name_; }

  // Throws RemoteFault when the link is gone.
  void send(remote::FrameType type, const std::vector<unsigned char>& payload);
  // The next frame; RemoteFault when the link ends, says what no frame of ours can be, or
  // stays silent for the timeout.
  remote::Frame receive();
  // The bytes that went each way, frames and their headers counted.
  std::int64_t bytes_sent() const { return bytes_sent_; }
  std::int64_t bytes_received() const { return bytes_received_; }

  // Ends the server: its input closed, a moment to end, then a signal.
  void end(int grace_ms);

 private:
  std::string fault_text(std::string_view what);
  // Why the child ended, from its status and the last line it wrote on standard error.
  std::string ended_cause();
  void take_errors(bool to_end);

  RemoteSettings settings_;
  RemoteName name_;
  platform::Child child_;
  remote::FrameDecoder decoder_{remote::Direction::to_client};
  std::string errors_;                // the end of what the child wrote on standard error
  std::vector<unsigned char> chunk_;  // what a read from the child takes in
  std::string cause_;
  int open_error_ = 0;
  std::int64_t length_ = 0;
  std::int64_t bytes_sent_ = 0;
  std::int64_t bytes_received_ = 0;
  bool ended_ = false;
  int exit_status_ = -1;
};

}  // namespace compare
