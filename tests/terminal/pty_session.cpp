#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace terminal_test {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void append_utf8(std::string& out, std::uint32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The job's process group, for the session leader's signal handlers.
pid_t job_group = -1;

// How long the terminal must stay silent before the output of an ended child counts as
// read in full.
constexpr std::chrono::milliseconds quiet_period = 200ms;
// What drain() writes behind the child's output; no program writes it.
constexpr std::string_view drain_marker = "\x1b]7777;pty-session-drained\x07";

}  // namespace

PtySession::PtySession(int rows, int cols) : rows_(rows), cols_(cols) {
  vterm_ = vterm_new(rows, cols);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtySession::on_output, this);
  screen_ = vterm_obtain_screen(vterm_);
  callbacks_.bell = &PtySession::on_bell;
  callbacks_.settermprop = &PtySession::on_property;
  callbacks_.sb_pushline = &PtySession::on_push_line;
  callbacks_.sb_popline = &PtySession::on_pop_line;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  // The reset itself reports the terminal's starting properties.
  replies_.clear();
  title_changes_ = 0;
}

PtySession::~PtySession() {
  kill_child();
  if (master_fd_ >= 0) ::close(master_fd_);
  if (slave_fd_ >= 0) ::close(slave_fd_);
  vterm_free(vterm_);
}

void PtySession::feed_terminal(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  replies_.clear();
}

void PtySession::start(const std::string& program, const LaunchOptions& options) {
  if (master_fd_ >= 0) throw std::logic_error("a PtySession runs one program");
  master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) fail("posix_openpt");
  if (::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) fail("grantpt/unlockpt");
  const char* slave_name = ::ptsname(master_fd_);
  if (slave_name == nullptr) fail("ptsname");
  std::string slave_path = slave_name;
  struct winsize size = {};
  if (!options.reports_no_size) {
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
  }
  if (::ioctl(master_fd_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  // Kept open here so that the modes can be read after the child has gone and its last
  // output stays readable.
  slave_fd_ = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_fd_ < 0) fail("open terminal");
  if (::tcgetattr(slave_fd_, &modes_at_start_) != 0) fail("tcgetattr");

  std::vector<std::string> argv_storage = options.launcher;
  argv_storage.push_back(program);
  argv_storage.insert(argv_storage.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(argv_storage.size() + 1);
  for (auto& arg : argv_storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage = {"PATH=/usr/bin:/bin",
                                          "TERM=" + options.term,
                                          "LANG=" + options.locale,
                                          "LC_ALL=" + options.locale,
                                          "COLUMNS=" + std::to_string(cols_),
                                          "LINES=" + std::to_string(rows_)};
  env_storage.insert(env_storage.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  envp.reserve(env_storage.size() + 1);
  for (auto& entry : env_storage)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  if (!options.typed_ahead.empty()) {
    write_fully(master_fd_, options.typed_ahead);
    // The terminal hands typed bytes on to its input a moment later: typed ahead, they
    // are there before the program starts.
    auto deadline = std::chrono::steady_clock::now() + default_timeout;
    while (unread_input() < static_cast<int>(options.typed_ahead.size())) {
      if (std::chrono::steady_clock::now() > deadline) fail("typed-ahead bytes never arrived");
      std::this_thread::sleep_for(1ms);
    }
  }

  // In the process that becomes the program, once the terminal is its controlling
  // terminal and its standard output and error.
  auto become_program = [&]() {
    if (!options.standard_input.empty()) {
      int input = ::open(options.standard_input.c_str(), O_RDONLY);
      if (input < 0 || ::dup2(input, 0) < 0) ::_exit(126);
    }
    if (!options.standard_output.empty()) {
      int output = ::open(options.standard_output.c_str(), O_WRONLY);
      if (output < 0 || ::dup2(output, 1) < 0) ::_exit(126);
    }
    if (options.nonblocking_output) ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
    ::close_range(3, ~0U, 0);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    // The program gets the signal handling a shell would give it, whatever the test
    // runner ignores or blocks.
    for (int number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU,
                       SIGCHLD, SIGALRM, SIGCONT, SIGWINCH}) {
      (void)::signal(number, SIG_DFL);
    }
    for (int number : options.ignored_signals)
      (void)::signal(number, SIG_IGN);
    // Tests end the program by SIGSEGV and the like: no core files from them.
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  };
  // Makes the terminal the controlling terminal of a new session led by this process
  // (or, when asked, only its standard streams).
  auto lead_session_on_terminal = [&]() {
    ::setsid();
    int terminal = ::open(slave_path.c_str(),
                          options.without_controlling_terminal ? O_RDWR | O_NOCTTY : O_RDWR);
    if (terminal < 0) ::_exit(126);
    if (!options.without_controlling_terminal) ::ioctl(terminal, TIOCSCTTY, 0);
    ::dup2(terminal, 0);
    ::dup2(terminal, 1);
    ::dup2(terminal, 2);
  };

  if (!options.as_job) {
    child_ = ::fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) {
      lead_session_on_terminal();
      become_program();
    }
  } else {
    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) fail("pipe");
    job_leader_ = ::fork();
    if (job_leader_ < 0) fail("fork");
    if (job_leader_ == 0) {
      // The session leader: like a shell it outlives the job, and a hang-up does not end
      // it before it has told what became of the job.
      lead_session_on_terminal();
      (void)::signal(SIGHUP, SIG_IGN);
      // Nothing but the terminal and the report pipe stays open: a master side held here
      // would keep the terminal from hanging up.
      const int report = 3;
      if (::dup2(status_pipe[1], report) < 0) ::_exit(126);
      ::close_range(report + 1, ~0U, 0);
      pid_t program = ::fork();
      if (program == 0) {
        ::setpgid(0, 0);
        // A background group may not take the terminal unless SIGTTOU is ignored.
        (void)::signal(SIGTTOU, SIG_IGN);
        if (::tcsetpgrp(0, ::getpgrp()) != 0) ::_exit(126);
        become_program();
      }
      if (program < 0) ::_exit(126);
      // SIGUSR1 and SIGUSR2 ask for the terminal to be taken back from the job or handed
      // to it again, as a shell does at a stop and at fg.
      job_group = program;
      (void)::signal(SIGTTOU, SIG_IGN);
      (void)::signal(SIGUSR1, [](int) { ::tcsetpgrp(0, ::getpgrp()); });
      (void)::signal(SIGUSR2, [](int) { ::tcsetpgrp(0, job_group); });
      std::int32_t words[1] = {program};
      if (::write(report, words, sizeof words) != sizeof words) ::_exit(126);
      int status = 0;
      while (::waitpid(program, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(126);
      }
      words[0] = status;
      if (::write(report, words, sizeof words) != sizeof words) ::_exit(126);
      ::_exit(0);
    }
    ::close(status_pipe[1]);
    job_status_fd_ = status_pipe[0];
    std::int32_t program = -1;
    ssize_t got = -1;
    do {
      got = ::read(job_status_fd_, &program, sizeof program);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof program) {
      ::waitpid(job_leader_, nullptr, 0);
      job_leader_ = -1;
      throw std::runtime_error("the job could not be started");
    }
    child_ = program;
  }
  ::fcntl(master_fd_, F_SETFL, ::fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
}

void PtySession::hang_up() {
  if (master_fd_ < 0) throw std::logic_error("no terminal to hang up");
  // Whatever has been written so far is still shown.
  pump(0ms);
  ::close(master_fd_);
  master_fd_ = -1;
}

void PtySession::resize(int rows, int cols) {
  pump(0ms);
  resize_unread(rows, cols);
}

bool PtySession::put_job_in_background() {
  if (job_leader_ < 0) throw std::logic_error("not run as a job");
  ::kill(job_leader_, SIGUSR1);
  return wait_until([&] { return terminal_group() == job_leader_; });
}

bool PtySession::put_job_in_foreground() {
  if (job_leader_ < 0) throw std::logic_error("not run as a job");
  ::kill(job_leader_, SIGUSR2);
  return wait_until([&] { return terminal_group() == child_; });
}

pid_t PtySession::terminal_group() const {
  std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // After the command name: state, ppid, pgrp, session, tty_nr, tpgid.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 6 && fields >> field; ++i) {
  }
  return static_cast<pid_t>(std::stol(field));
}

bool PtySession::stopped() const {
  if (child_ < 0 || exit_status_) return false;
  std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the command name, which is in parentheses and may hold blanks.
  std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

void PtySession::read_all_written() {
  drain();
}

bool PtySession::signal_in_masks(std::initializer_list<std::string_view> masks,
                                 int signal_number) const {
  if (child_ < 0 || exit_status_) return false;
  std::ifstream status("/proc/" + std::to_string(child_) + "/status");
  // Each mask in hex, signal n at bit n - 1.
  std::uint64_t bit = std::uint64_t{1} << (signal_number - 1);
  for (std::string line; std::getline(status, line);) {
    for (std::string_view mask : masks) {
      if (line.starts_with(mask) && (std::stoull(line.substr(mask.size()), nullptr, 16) & bit))
        return true;
    }
  }
  return false;
}

bool PtySession::ignores_signal(int signal_number) const {
  return signal_in_masks({"SigIgn:"}, signal_number);
}

bool PtySession::blocked_in_write() const {
  std::optional<BlockedCall> call = blocked_call();
  return call && (call->number == SYS_write || call->number == SYS_writev);
}

void PtySession::count_cursor_queries(const char* bytes, std::size_t length) {
  static constexpr std::string_view query = "\x1b[6n";
  std::string text = query_tail_;
  text.append(bytes, length);
  for (std::size_t at = text.find(query); at != std::string::npos;
       at = text.find(query, at + query.size())) {
    ++cursor_queries_;
  }
  // A query cut in two by the reads is found with the next piece.
  query_tail_ = text.substr(text.size() - std::min(text.size(), query.size() - 1));
}

void PtySession::type(std::string_view bytes) {
  send_to_child(bytes);
}

void PtySession::send_to_child(std::string_view bytes) {
  if (master_fd_ < 0) throw std::logic_error("no program to type at");
  auto deadline = std::chrono::steady_clock::now() + default_timeout;
  while (!bytes.empty()) {
    ssize_t put = ::write(master_fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) fail("write to terminal");
      // The input is full: keep reading the output so that the program can go on.
      if (std::chrono::steady_clock::now() >= deadline) {
        throw std::runtime_error("the program does not read what is typed");
      }
      pump(10ms);
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtySession::press(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, key, modifiers);
  send_replies();
}

void PtySession::press_char(std::uint32_t ch, VTermModifier modifiers) {
  vterm_keyboard_unichar(vterm_, ch, modifiers);
  send_replies();
}

void PtySession::on_output(const char* bytes, std::size_t length, void* user) {
  static_cast<PtySession*>(user)->replies_.append(bytes, length);
}

int PtySession::on_bell(void* user) {
  auto* self = static_cast<PtySession*>(user);
  self->bells_.push_back({self->screen_rows()});
  return 1;
}

int PtySession::on_push_line(int cols, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (self->keeps_scrollback_) self->scrollback_.emplace_back(cells, cells + cols);
  return 1;
}

int PtySession::on_pop_line(int cols, VTermScreenCell* cells, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (!self->keeps_scrollback_ || self->scrollback_.empty()) return 0;
  const std::vector<VTermScreenCell>& line = self->scrollback_.back();
  for (int col = 0; col < cols; ++col) {
    if (static_cast<std::size_t>(col) < line.size()) {
      cells[col] = line[static_cast<std::size_t>(col)];
    } else {
      cells[col] = VTermScreenCell{};
      cells[col].width = 1;
    }
  }
  self->scrollback_.pop_back();
  return 1;
}

int PtySession::on_property(VTermProp property, VTermValue* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  switch (property) {
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME:
      ++self->title_changes_;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alternate_screen_ = value->boolean;
      break;
    case VTERM_PROP_REVERSE:
      self->reverse_video_ = value->boolean;
      break;
    default:
      break;
  }
  return 1;
}

void PtySession::send_replies() {
  if (replies_.empty() || master_fd_ < 0) return;
  std::string pending;
  pending.swap(replies_);
  send_to_child(pending);
}

void PtySession::pump(std::chrono::milliseconds timeout) {
  if (master_fd_ < 0) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  send_due_replies();
  if (!due_replies_.empty()) {
    auto until_due = std::chrono::ceil<std::chrono::milliseconds>(due_replies_.front().due -
                                                                  std::chrono::steady_clock::now());
    timeout = std::max(0ms, std::min(timeout, until_due));
  }
  struct pollfd waiter = {master_fd_, POLLIN, 0};
  int ready = ::poll(&waiter, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) {
    send_due_replies();
    return;
  }
  // A terminal hands its output over in small pieces: read all that is waiting, up to a
  // limit that keeps the caller's condition checks frequent during a flood of output.
  char buffer[65536];
  std::size_t taken = 0;
  while (taken < (1u << 16)) {
    ssize_t got = ::read(master_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: nothing more is waiting
    taken += static_cast<std::size_t>(got);
    if (!marker_pending_) {
      take_output(buffer, static_cast<std::size_t>(got));
      continue;
    }
    held_output_.append(buffer, static_cast<std::size_t>(got));
    std::size_t marker = held_output_.find(drain_marker);
    if (marker == std::string::npos) continue;
    marker_pending_ = false;
    std::string held = std::move(held_output_);
    held_output_.clear();
    take_output(held.data(), marker);
    held.erase(0, marker + drain_marker.size());
    take_output(held.data(), held.size());
  }
}

void PtySession::take_output(const char* bytes, std::size_t length) {
  if (length == 0) return;
  count_cursor_queries(bytes, length);
  escapes_written_ += std::count(bytes, bytes + length, '\x1b');
  if (recording_) recorded_.append(bytes, length);
  vterm_input_write(vterm_, bytes, length);
  // Answers to queries such as the cursor position report go back as the terminal's reply.
  if (answers_queries_ && delay_replies_) {
    auto due = std::chrono::steady_clock::now() + reply_delay_;
    // A count, as cppcheck 2.10 stops with an internal error on a comparison with 0ms here.
    if (!replies_.empty() && reply_split_gap_.count() > 0) {
      due_replies_.push_back({due, replies_.substr(0, 1), false});
      due_replies_.push_back({due + reply_split_gap_, replies_.substr(1), true});
    } else if (!replies_.empty()) {
      due_replies_.push_back({due, replies_, true});
    }
    replies_.clear();
  } else if (answers_queries_) {
    send_replies();
  } else {
    replies_.clear();
  }
}

void PtySession::drain() {
  if (master_fd_ < 0) return;
  auto give_up = std::chrono::steady_clock::now() + default_timeout;
  // Written to the terminal once the child has ended or stopped, the marker comes out
  // behind all that the child wrote: once it is read, so is all of that.
  struct pollfd writer = {slave_fd_, POLLOUT, 0};
  if ((!running() || stopped()) && slave_fd_ >= 0 && ::poll(&writer, 1, 0) == 1 &&
      (writer.revents & POLLOUT) != 0 &&
      ::write(slave_fd_, drain_marker.data(), drain_marker.size()) ==
          static_cast<ssize_t>(drain_marker.size())) {
    marker_pending_ = true;
    while (marker_pending_ && std::chrono::steady_clock::now() < give_up)
      pump(20ms);
    if (!marker_pending_) return;
    // It never came: keep what did, and wait for the terminal to be quiet instead.
    marker_pending_ = false;
    std::string held = std::move(held_output_);
    held_output_.clear();
    take_output(held.data(), held.size());
  }
  for (;;) {
    struct pollfd waiter = {master_fd_, POLLIN, 0};
    int ready = ::poll(&waiter, 1, static_cast<int>(quiet_period.count()));
    if (ready <= 0 || std::chrono::steady_clock::now() >= give_up) return;
    pump(0ms);
  }
}

bool PtySession::wait_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!running()) {
      // Nothing more can arrive once the child is gone and its output has been read.
      drain();
      return condition();
    }
    pump(20ms);
  }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_contains(text); }, timeout);
}

void PtySession::settle(std::chrono::milliseconds duration) {
  auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline)
    pump(10ms);
}

bool PtySession::running() {
  if (child_ < 0 || exit_status_) return false;
  if (job_leader_ >= 0) return !read_job_status(0ms);
  int status = 0;
  pid_t done = ::waitpid(child_, &status, WNOHANG);
  if (done == child_) {
    note_exit(status);
    return false;
  }
  return true;
}

void PtySession::note_exit(int status) {
  if (WIFSIGNALED(status)) {
    ending_signal_ = WTERMSIG(status);
    exit_status_ = 128 + WTERMSIG(status);
  } else {
    exit_status_ = WEXITSTATUS(status);
  }
}

bool PtySession::read_job_status(std::chrono::milliseconds timeout) {
  struct pollfd waiter = {job_status_fd_, POLLIN, 0};
  int ready = ::poll(&waiter, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  std::int32_t status = 0;
  ssize_t got = -1;
  do {
    got = ::read(job_status_fd_, &status, sizeof status);
  } while (got < 0 && errno == EINTR);
  if (got == sizeof status) {
    note_exit(status);
  } else {
    exit_status_ = -1;  // the session leader went away without a word
  }
  ::close(job_status_fd_);
  job_status_fd_ = -1;
  while (::waitpid(job_leader_, nullptr, 0) < 0 && errno == EINTR) {
  }
  job_leader_ = -1;
  return true;
}

std::optional<int> PtySession::wait_for_exit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running() && std::chrono::steady_clock::now() < deadline)
    pump(20ms);
  if (running()) return std::nullopt;
  // The child wrote everything before it ended; read what is still on its way.
  drain();
  return exit_status_;
}

void PtySession::send_signal(int signal_number) {
  if (running()) ::kill(child_, signal_number);
}

void PtySession::kill_child() {
  if (running() && job_leader_ >= 0) {
    ::kill(child_, SIGKILL);
    if (!read_job_status(default_timeout)) {
      ::kill(job_leader_, SIGKILL);
      read_job_status(default_timeout);
    }
    return;
  }
  if (running()) {
    ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    note_exit(status);
  }
}

std::string PtySession::row_text(int row) const {
  std::string text;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    if (cell.chars[0] == 0 || cell.chars[0] == 0xA0) {
      // An empty cell, or the no-break space that code page 437 shows for byte 255.
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      append_utf8(text, cell.chars[i]);
    }
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::vector<std::string> PtySession::screen_rows() const {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(rows_));
  for (int row = 0; row < rows_; ++row)
    rows.push_back(row_text(row));
  return rows;
}

std::string PtySession::screen_dump() const {
  std::ostringstream out;
  for (int row = 0; row < rows_; ++row)
    out << (row < 10 ? " " : "") << row << "|" << row_text(row) << "\n";
  ZeroBasedCursor at = cursor();
  out << "cursor at row " << at.row << ", column " << at.col << "\n";
  return out.str();
}

bool PtySession::screen_contains(std::string_view text) const {
  for (int row = 0; row < rows_; ++row) {
    if (row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::uint32_t PtySession::cell_char(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return cell.chars[0];
}

bool PtySession::cell_has_default_colours(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
         !cell.attrs.reverse && !cell.attrs.bold && !cell.attrs.blink;
}

ZeroBasedCursor PtySession::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.row, pos.col};
}

termios PtySession::terminal_modes() const {
  termios modes{};
  if (::tcgetattr(slave_fd_, &modes) != 0) fail("tcgetattr");
  return modes;
}

bool PtySession::scrolls_whole_screen() {
  // Go to the bottom row, mark it and add a line: the mark moves up one row only when the
  // bottom row is inside the scrolling region.
  std::string probe = "\x1b[" + std::to_string(rows_) + ";1H\x1b[2KSCROLL-PROBE\r\n";
  vterm_input_write(vterm_, probe.data(), probe.size());
  replies_.clear();
  return row_text(rows_ - 2) == "SCROLL-PROBE" && row_text(rows_ - 1).empty();
}

bool PtySession::wait_unread(const std::function<bool()>& condition,
                             std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

std::optional<BlockedCall> PtySession::blocked_call() const {
  if (child_ < 0 || exit_status_) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(child_) + "/syscall");
  std::string number;
  // "running" while in user space; a negative number while blocked outside a call.
  if (!(file >> number) || number == "running" || number.front() == '-') return std::nullopt;
  BlockedCall call;
  call.number = std::stol(number);
  for (std::uint64_t& argument : call.arguments) {
    std::string word;
    if (!(file >> word)) return std::nullopt;
    argument = std::stoull(word, nullptr, 16);
  }
  return call;
}

bool PtySession::waits_without_limit() const {
  std::optional<BlockedCall> call = blocked_call();
  if (!call) return false;
  // poll's time limit is an int, negative for none; ppoll's a pointer, null for none.
  if (call->number == SYS_poll) return static_cast<std::int32_t>(call->arguments[2]) < 0;
  return call->number == SYS_ppoll && call->arguments[2] == 0;
}

bool PtySession::waits_with_limit() const {
  std::optional<BlockedCall> call = blocked_call();
  if (!call) return false;
  if (call->number == SYS_poll) return static_cast<std::int32_t>(call->arguments[2]) >= 0;
  return call->number == SYS_ppoll && call->arguments[2] != 0;
}

bool PtySession::signal_pending(int signal_number) const {
  // Signals sent to the thread, and to the whole process.
  return signal_in_masks({"SigPnd:", "ShdPnd:"}, signal_number);
}

int PtySession::unread_output() const {
  int waiting = 0;
  if (::ioctl(master_fd_, FIONREAD, &waiting) != 0) fail("FIONREAD");
  return waiting;
}

bool PtySession::output_stalled() const {
  int waiting = unread_output();
  for (int sample = 0; sample < 3; ++sample) {
    if (!waits_without_limit() || waiting == 0) return false;
    std::this_thread::sleep_for(5ms);
    int now = unread_output();
    if (now != waiting) return false;
  }
  return waits_without_limit();
}

void PtySession::fill_output_room() {
  int flags = ::fcntl(slave_fd_, F_GETFL);
  ::fcntl(slave_fd_, F_SETFL, flags | O_NONBLOCK);
  const char nothing[256] = {};
  while (::write(slave_fd_, nothing, sizeof nothing) > 0 || errno == EINTR) {
  }
  while (::write(slave_fd_, nothing, 1) > 0 || errno == EINTR) {
  }
  ::fcntl(slave_fd_, F_SETFL, flags);
}

void PtySession::rewrap(int rows, int cols) {
  // Each row as its cells' text, up to its last character that is not blank.
  std::vector<std::vector<std::string>> lines;
  ZeroBasedCursor at = cursor();
  std::size_t cursor_line = 0;
  std::size_t cursor_cell = 0;
  for (int row = 0; row < rows_; ++row) {
    std::vector<std::string> cells;
    std::size_t used = 0;
    for (int col = 0; col < cols_; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
      std::string text;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0 &&
                      cell.chars[i] != static_cast<std::uint32_t>(-1);
           ++i)
        append_utf8(text, cell.chars[i]);
      bool blank = text.empty() || text == " ";
      cells.push_back(blank ? std::string(1, ' ') : std::move(text));
      if (!blank) used = cells.size();
    }
    cells.resize(used);
    // The row the cursor stands on, and its cell, once re-wrapped.
    if (row == at.row) {
      cursor_cell = static_cast<std::size_t>(at.col);
      cursor_line = lines.size() + cursor_cell / static_cast<std::size_t>(cols);
      cursor_cell %= static_cast<std::size_t>(cols);
    }
    std::size_t pieces = std::max<std::size_t>(1, (cells.size() + cols - 1) / cols);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      auto from = cells.begin() + static_cast<std::ptrdiff_t>(std::min(
                                      cells.size(), piece * static_cast<std::size_t>(cols)));
      auto to = cells.begin() + static_cast<std::ptrdiff_t>(std::min(
                                    cells.size(), (piece + 1) * static_cast<std::size_t>(cols)));
      lines.emplace_back(from, to);
    }
  }
  // Rows pushed past the bottom take the screen up.
  std::size_t dropped = lines.size() > static_cast<std::size_t>(rows)
                            ? lines.size() - static_cast<std::size_t>(rows)
                            : 0;
  vterm_set_size(vterm_, rows, cols);
  std::string bytes = "\x1b[H\x1b[2J";
  for (std::size_t line = dropped; line < lines.size(); ++line) {
    bytes += "\x1b[" + std::to_string(line - dropped + 1) + ";1H";
    for (const std::string& text : lines[line])
      bytes += text;
  }
  std::size_t cursor_row = cursor_line >= dropped ? cursor_line - dropped : 0;
  bytes += "\x1b[" + std::to_string(cursor_row + 1) + ";" + std::to_string(cursor_cell + 1) + "H";
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void PtySession::resize_unread(int rows, int cols) {
  if (rewraps_ && cols < cols_) {
    rewrap(rows, cols);
  } else {
    vterm_set_size(vterm_, rows, cols);
  }
  rows_ = rows;
  cols_ = cols;
  if (master_fd_ >= 0) {
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (::ioctl(master_fd_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  }
  send_signal(SIGWINCH);
}

void PtySession::delay_answers(std::chrono::milliseconds delay,
                               std::chrono::milliseconds split_gap) {
  delay_replies_ = true;
  reply_delay_ = delay;
  reply_split_gap_ = split_gap;
}

void PtySession::hold_answers(std::chrono::milliseconds split_gap) {
  // Due in a day: until released.
  delay_answers(std::chrono::hours(24), split_gap);
}

void PtySession::release_answers() {
  auto now = std::chrono::steady_clock::now();
  // The rest of a split answer follows its first byte by the gap.
  bool after_first_byte = false;
  for (DueReply& reply : due_replies_) {
    reply.due = after_first_byte ? now + reply_split_gap_ : now;
    after_first_byte = !reply.completes_answer;
  }
  reply_delay_ = 0ms;
  send_due_replies();
}

void PtySession::send_delayed_answers() {
  while (!due_replies_.empty()) {
    std::this_thread::sleep_until(due_replies_.front().due);
    send_due_replies();
  }
}

void PtySession::send_due_replies() {
  auto now = std::chrono::steady_clock::now();
  while (!due_replies_.empty() && due_replies_.front().due <= now && master_fd_ >= 0) {
    DueReply reply = due_replies_.front();
    due_replies_.erase(due_replies_.begin());
    send_to_child(reply.bytes);
    if (reply.completes_answer) ++delayed_answers_sent_;
  }
}

int PtySession::unread_input() const {
  // A terminal in canonical mode counts only whole lines: look with it turned off.
  termios modes{};
  if (::tcgetattr(slave_fd_, &modes) != 0) fail("tcgetattr");
  termios raw = modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  if ((modes.c_lflag & ICANON) && ::tcsetattr(slave_fd_, TCSANOW, &raw) != 0) fail("tcsetattr");
  int waiting = 0;
  int counted = ::ioctl(slave_fd_, FIONREAD, &waiting);
  if ((modes.c_lflag & ICANON) && ::tcsetattr(slave_fd_, TCSANOW, &modes) != 0) fail("tcsetattr");
  if (counted != 0) fail("FIONREAD");
  return waiting;
}

std::string describe_mode_difference(const termios& before, const termios& after) {
  std::ostringstream out;
  auto flag_field = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) out << name << " 0" << std::oct << a << " became 0" << b << std::dec << "; ";
  };
  flag_field("c_iflag", before.c_iflag, after.c_iflag);
  flag_field("c_oflag", before.c_oflag, after.c_oflag);
  flag_field("c_cflag", before.c_cflag, after.c_cflag);
  flag_field("c_lflag", before.c_lflag, after.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != after.c_cc[i]) {
      out << "c_cc[" << i << "] " << int{before.c_cc[i]} << " became " << int{after.c_cc[i]}
          << "; ";
    }
  }
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    out << "speed changed; ";
  }
  return out.str();
}

}  // namespace terminal_test
