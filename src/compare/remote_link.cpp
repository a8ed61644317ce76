/*
 * Runs the server for a file on another host as a child process and exchanges frames with it over
 * pipes. open() must succeed first: it starts the child, checks the greeting and learns the file's
 * length, after which send() and receive() carry asks and answers. What the child writes on
 * standard error is gathered beside the frames and supplies the cause when the connection breaks.
 * Once ended_ is set the link stays down: the child is not ended twice, its exit status is kept,
 * and a later send() throws.
 */
#include "compare/remote_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/output.h"

namespace compare {

namespace {

// Only the tail is kept, since a single last line is told from it: with 4000 bytes held and 1024
// more read, the first 928 are dropped.
constexpr std::size_t errors_kept = 4096;

// The last line of text that is not blank, its control bytes shown as '?'.
std::string last_line(const std::string& text) {
  // Trailing blanks are passed over before the line's start is sought backwards, so "a\nb\r\n"
  // gives "b" and not an empty line.
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "";
  std::size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  std::string line = text.substr(start, end + 1 - start);
  for (char& c : line) {
    // Without the cast, bytes above 127 would be negative where char is signed, and the letters of
    // UTF-8 text would turn into '?'.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return line;
}

}  // namespace

RemoteLink::RemoteLink(const RemoteSettings& settings, RemoteName name)
    : settings_(settings), name_(std::move(name)) {}

RemoteLink::~RemoteLink() {
  end(0);
}

std::string RemoteLink::fault_text(std::string_view what) {
  return name_.host + ": " + std::string(what);
}

void RemoteLink::take_errors(bool to_end) {
  if (child_.errors < 0) return;
  char chunk[1024];
  for (;;) {
    if (!to_end) {
      int fds[1] = {child_.errors};
      if (platform::wait_readable(fds, 1, 0) < 0) return;
    } else {
      int fds[1] = {child_.errors};
      // What the child still says as it ends.
      if (platform::wait_readable(fds, 1, 2000) < 0) return;
    }
    long got = platform::read_some(child_.errors, chunk, sizeof chunk);
    if (got <= 0) return;
    errors_.append(chunk, static_cast<std::size_t>(got));
    if (errors_.size() > errors_kept) errors_.erase(0, errors_.size() - errors_kept);
  }
}

std::string RemoteLink::ended_cause() {
  take_errors(true);
  if (!ended_) {
    exit_status_ = platform::end_child(child_, 2000);
    ended_ = true;
  }
  std::string said = last_line(errors_);
  // Status 127 is what a shell returns for a command it cannot find, so it is told first; the bare
  // status is told only when the child said nothing.
  if (exit_status_ == 127) {
    return "no program '" + settings_.program + "' there" + (said.empty() ? "" : " (" + said + ")");
  }
  if (!said.empty()) return said;
  return "the connection ended (exit status " + std::to_string(exit_status_) + ")";
}

bool RemoteLink::open() {
  std::string_view problem;
  // The host becomes a word of its own on the remote shell's command line, where a leading '-'
  // would make it an option. When several checks match, the last one sets the message: "@" alone
  // is told as an empty host name.
  if (name_.host.starts_with('-')) problem = "a host name may not begin with '-'";
  if (name_.host.starts_with('@')) problem = "the user name before '@' is empty";
  if (name_.host.ends_with('@')) problem = "the host name after '@' is empty";
  if (!problem.empty()) {
    cause_ = fault_text(problem);
    open_error_ = EINVAL;
    return false;
  }
  std::vector<std::string> command = serve_command(settings_, name_);
  child_ = platform::start_child(command, settings_.batch);
  if (child_.error != 0) {
    cause_ = fault_text("cannot run '" + (command.empty() ? std::string() : command[0]) +
                        "': " + std::strerror(child_.error));
    open_error_ = child_.error;
    ended_ = true;
    return false;
  }
  try {
    // The version is compared before the next frame is read, as the meaning of later frames
    // depends on it.
    std::uint32_t version = remote::read_greeting(receive());
    if (version != remote::protocol_version) {
      throw RemoteFault(fault_text("the duoscan there speaks protocol version " +
                                   std::to_string(version) + ", this one version " +
                                   std::to_string(remote::protocol_version)));
    }
    remote::Frame answer = receive();
    if (answer.type == remote::FrameType::open_failed) {
      remote::Failure failure = remote::read_failure(answer);
      open_error_ = failure.error;
      cause_ = fault_text(failure.text.empty() ? std::strerror(failure.error) : failure.text);
      end(0);
      return false;
    }
    length_ = remote::read_opened(answer);
    return true;
  } catch (const RemoteFault& fault) {
    cause_ = fault.what();
  } catch (const remote::ProtocolError& error) {
    cause_ = fault_text(std::string("no duoscan server answers (") + error.what() + ")");
  }
  // Both catches come here, for a link that broke or a peer that speaks something else; a refused
  // open has returned above with the errno the server sent.
  open_error_ = EPROTO;
  end(0);
  return false;
}

void RemoteLink::send(remote::FrameType type, const std::vector<unsigned char>& payload) {
  if (ended_ || child_.input < 0) throw RemoteFault(fault_text("the connection has ended"));
  std::vector<unsigned char> bytes = remote::encode_frame(type, payload);
  int error = platform::write_all(child_.input, bytes.data(), bytes.size());
  if (error != 0) throw RemoteFault(fault_text("connection lost: " + ended_cause()));
  bytes_sent_ += static_cast<std::int64_t>(bytes.size());
}

remote::Frame RemoteLink::receive() {
  remote::Frame frame;
  // One read can bring several frames, so those already decoded are handed out before waiting;
  // otherwise the wait could be for bytes that never come. They are still delivered after the link
  // has ended.
  if (decoder_.next(frame)) return frame;
  if (ended_) throw RemoteFault(fault_text("the connection has ended"));
  const std::int64_t timeout_ms = settings_.timeout_seconds * 1000;
  std::int64_t last_heard = platform::steady_milliseconds();
  std::vector<unsigned char>& chunk = chunk_;
  chunk.resize(std::size_t{64} * 1024);
  for (;;) {
    int fds[2] = {child_.output, child_.errors};
    std::int64_t left = last_heard + timeout_ms - platform::steady_milliseconds();
    // A single wait is capped at 1,000,000 ms so that it fits an int. With a timeout of 1500
    // seconds the first wait ends early, and the check below goes round again for the remaining
    // 500.
    int ready = left > 0
                    ? platform::wait_readable(
                          fds, child_.errors >= 0 ? 2 : 1,
                          static_cast<int>(std::min<std::int64_t>(left, std::int64_t{1000} * 1000)))
                    : -1;
    if (ready < 0) {
      if (platform::steady_milliseconds() - last_heard < timeout_ms) continue;
      end(0);
      throw RemoteFault(
          fault_text("no answer for " + std::to_string(settings_.timeout_seconds) + " seconds"));
    }
    if (ready == 1) {
      char errors[1024];
      long got = platform::read_some(child_.errors, errors, sizeof errors);
      if (got <= 0) {
        // At its end the pipe would keep reporting itself readable and the loop would spin, so it
        // is closed and left out of later waits.
        platform::close_file(child_.errors);
        child_.errors = -1;
      } else {
        errors_.append(errors, static_cast<std::size_t>(got));
        if (errors_.size() > errors_kept) errors_.erase(0, errors_.size() - errors_kept);
      }
      continue;
    }
    long got = platform::read_some(child_.output, chunk.data(), chunk.size());
    if (got <= 0) {
      std::string cause = ended_cause();
      if (bytes_received_ > 0) throw RemoteFault(fault_text("connection lost: " + cause));
      // No host was reached: the name may have been meant for a local file.
      std::string local = name_.host + ":" + name_.path;
      if (exit_status_ != 127 && platform::name_exists(local))
        cause += "; a local file of that name is written ./" + local;
      throw RemoteFault(fault_text(cause));
    }
    bytes_received_ += got;
    // Only bytes on the frame stream restart the timeout; messages on standard error do not, so a
    // child that merely complains still times out.
    last_heard = platform::steady_milliseconds();
    decoder_.feed(chunk.data(), static_cast<std::size_t>(got));
    if (decoder_.next(frame)) return frame;
  }
}

void RemoteLink::end(int grace_ms) {
  if (ended_) return;
  // Set before the child is ended, so that the destructor, which comes here too, finds nothing
  // left to do after an earlier end.
  ended_ = true;
  exit_status_ = platform::end_child(child_, grace_ms);
}

}  // namespace compare
