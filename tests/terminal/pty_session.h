// A child process run in a pseudo-terminal whose output is rendered by libvterm, so that
// tests can read its screen, type keys at it and inspect the terminal's modes.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal_test {

using namespace std::chrono_literals;

// Long enough for a slow CI machine; every wait in these tests is bounded by it.
inline constexpr std::chrono::milliseconds default_timeout = 15s;

// Where libvterm has the cursor, counted from 0 (the product's terminal reports from 1).
struct ZeroBasedCursor {
  int row = 0;
  int col = 0;
  bool operator==(const ZeroBasedCursor&) const = default;
};

struct LaunchOptions {
  std::vector<std::string> args;  // after the program name
  std::string working_directory;
  std::string locale = "C.UTF-8";
  std::string term = "xterm";
  // Keys typed before the program starts; they wait in the terminal's input.
  std::string typed_ahead;
  // A file to read standard input from instead of the terminal; output stays on it.
  std::string standard_input;
  // A file (or FIFO) for standard output instead of the terminal; input stays on it.
  std::string standard_output;
  // Signals the program starts with ignored, as nohup would leave them.
  std::vector<int> ignored_signals;
  // Run the program as a job the way a shell does: a session leader that stays alive as
  // its parent, the program in a process group of its own made the terminal's foreground
  // group. Its group is then not orphaned, and a stop signal really stops it. Without
  // this the program leads its own session, and the kernel ignores stop signals for it.
  bool as_job = false;
  // Leading its own session, the program has the terminal as its standard input, output
  // and error but not as its controlling terminal, as after `setsid duoscan ...`.
  bool without_controlling_terminal = false;
  // A command that runs the program in its turn, its first word a full path (prlimit with
  // its options, say); empty: none.
  std::vector<std::string> launcher;
  // NAME=value entries added to the program's environment.
  std::vector<std::string> environment;
  // The program's terminal (or standard output) handed over with O_NONBLOCK set, as some
  // parents leave it.
  bool nonblocking_output = false;
  // The terminal tells the program a size of 0 rows and 0 columns, whatever it shows.
  bool reports_no_size = false;
};

// The system call the child is blocked in, read from /proc: its number and first three
// arguments.
struct BlockedCall {
  long number = -1;
  std::uint64_t arguments[3] = {};
};

// What the screen looked like when a bell rang.
struct BellEvent {
  std::vector<std::string> rows;
};

class PtySession {
 public:
  PtySession(int rows, int cols);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Feeds bytes to the emulated terminal as if something else had printed them (before a start).
  void feed_terminal(std::string_view bytes);

  // Starts the program with the terminal as its standard input, output and error.
  // Bytes typed before the start wait in the terminal's input for the program.
  void start(const std::string& program, const LaunchOptions& options);

  // Whether the terminal answers queries such as the cursor position report (ESC [ 6 n).
  // A terminal that does not answer them at all can be had with false.
  void answer_queries(bool answer) { answers_queries_ = answer; }
  // Keep the lines that scroll off the top, and pull them back when the terminal grows
  // taller, as xterm does; by default lines that scroll off are gone.
  void keep_scrollback(bool keep) { keeps_scrollback_ = keep; }
  // Re-wrap the rows when the terminal gets narrower, as most terminals do (VTE, kitty,
  // tmux; libvterm 0.1 cuts them instead): a row longer than the new width goes on over
  // the rows below it, rows pushed past the bottom take the screen up, and the cursor
  // stays on its character. Widening joins nothing.
  void rewrap_when_narrowed(bool rewrap) { rewraps_ = rewrap; }
  // How many cursor position queries the program has sent so far.
  int cursor_queries() const { return cursor_queries_; }
  // How many ESC bytes the program has written so far: each begins a control sequence.
  std::int64_t escapes_written() const { return escapes_written_; }

  // Closes the terminal's master side, as a terminal window does when it is closed: the
  // program's terminal hangs up. Nothing can be typed or read afterwards.
  void hang_up();
  // Gives the terminal a new size: the emulated screen first, then the size the program
  // sees (the kernel signals the foreground group), then SIGWINCH to the program as well.
  void resize(int rows, int cols);

  // Sends bytes as typed at the keyboard.
  void type(std::string_view bytes);
  // Sends a key the way the emulated terminal encodes it in its current modes.
  void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void press_char(std::uint32_t ch, VTermModifier modifiers = VTERM_MOD_NONE);

  // Reads output until condition holds or the timeout passes; returns whether it holds.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = default_timeout);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = default_timeout);
  // Keeps reading output for the given time.
  void settle(std::chrono::milliseconds duration);
  // Waits for the child to end and reads what it wrote last; its exit status if it ended
  // (128 + the signal number when a signal ended it).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = default_timeout);
  bool running();
  // The signal that ended the child, once it has ended by one.
  std::optional<int> ending_signal() const { return ending_signal_; }
  void send_signal(int signal_number);
  void kill_child();
  // Whether the child is stopped by a signal right now (read from /proc).
  bool stopped() const;
  // Whether the child is blocked right now in a write (read from /proc): what it writes
  // to is full.
  bool blocked_in_write() const;
  // While the child cannot write (it has stopped or ended): reads all it has written.
  void read_all_written();
  // Whether the child ignores the signal right now (read from /proc): sent now, it is
  // thrown away and can never act.
  bool ignores_signal(int signal_number) const;
  // As a job: the session leader takes the terminal back from the job as a shell does
  // when the job stops, or gives it to the job again as `fg` does; the job is not
  // continued by this (send SIGCONT for `bg` or `fg`). Returns whether the terminal's
  // foreground group is then what was asked.
  bool put_job_in_background();
  bool put_job_in_foreground();

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // One row as UTF-8, trailing blanks removed; cells with no character read as blanks.
  std::string row_text(int row) const;
  std::vector<std::string> screen_rows() const;
  // The whole screen, one row per line, for failure messages.
  std::string screen_dump() const;
  bool screen_contains(std::string_view text) const;
  std::uint32_t cell_char(int row, int col) const;
  bool cell_has_default_colours(int row, int col) const;
  ZeroBasedCursor cursor() const;

  const std::vector<BellEvent>& bells() const { return bells_; }
  int title_changes() const { return title_changes_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  bool reverse_video() const { return reverse_video_; }

  // The terminal's line discipline settings as the child sees them.
  termios terminal_modes() const;
  // The settings the terminal had when the child was started.
  const termios& modes_at_start() const { return modes_at_start_; }

  // After the child has ended: whether a line feed on the bottom row scrolls the whole
  // screen again, as it does when no scrolling region is left behind. Writes to the screen.
  bool scrolls_whole_screen();

  // Keeps every byte the program writes to the terminal, as written, from now on.
  void record_output() { recording_ = true; }
  const std::string& recorded_output() const { return recorded_; }
  // Waits until condition holds without reading the terminal, so that what the program
  // writes piles up there; returns whether it holds.
  bool wait_unread(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = default_timeout);
  // The system call the child is blocked in; nullopt while it runs or once it has ended.
  std::optional<BlockedCall> blocked_call() const;
  // Whether the child waits in poll without a time limit (read from /proc): for input,
  // which no timer of its own will end, or for room on a full non-blocking descriptor.
  bool waits_without_limit() const;
  // Whether the child waits in poll with a time limit.
  bool waits_with_limit() const;
  // Whether a signal sent to the child waits to be taken: once it is not, a system call
  // it cut short has returned.
  bool signal_pending(int signal_number) const;
  // Bytes the program has written that wait to be read from the terminal.
  int unread_output() const;
  // Whether the program waits without limit to write to a terminal that takes nothing
  // more until it is read: the bytes waiting there stay the same over a few samples.
  bool output_stalled() const;
  // Writes NUL bytes, which a terminal shows as nothing, to the terminal as the program
  // would, until it takes no more: after output_stalled, no write of the program's can
  // find room there before the terminal is read.
  void fill_output_room();
  // Gives the terminal a new size, as resize does, but without reading what the program
  // has written first.
  void resize_unread(int rows, int cols);
  // Answers to queries go back delay after the query is read; with split_gap, the first
  // byte of each answer goes alone and the rest split_gap later.
  void delay_answers(std::chrono::milliseconds delay,
                     std::chrono::milliseconds split_gap = std::chrono::milliseconds(0));
  // Answers wait until release_answers (then split as delay_answers says).
  void hold_answers(std::chrono::milliseconds split_gap = std::chrono::milliseconds(0));
  void release_answers();
  // Sends every delayed answer at its time, waiting for it, even once the program has
  // ended: a terminal answers whether anyone still listens or not.
  void send_delayed_answers();
  // How many delayed answers have gone back in full so far.
  int delayed_answers_sent() const { return delayed_answers_sent_; }
  // Bytes waiting in the terminal's input that the program has not read.
  int unread_input() const;

 private:
  // Whether the signal's bit is set in any of the named masks of /proc/<pid>/status.
  bool signal_in_masks(std::initializer_list<std::string_view> masks, int signal_number) const;
  // Reads what the child wrote, waiting at most timeout for the first of it.
  void pump(std::chrono::milliseconds timeout);
  // Once the child has ended: reads all it wrote, some of which may still be on its way
  // through the terminal.
  void drain();
  // Shows the screen as a terminal that re-wraps it shows it at the new size.
  void rewrap(int rows, int cols);
  // Hands output read from the terminal to the screen, and answers its queries.
  void take_output(const char* bytes, std::size_t length);
  void send_to_child(std::string_view bytes);
  // The foreground process group of the child's terminal (read from /proc).
  pid_t terminal_group() const;
  void send_replies();
  void note_exit(int status);
  // As a job: reads the status the session leader passes on; waits at most timeout.
  bool read_job_status(std::chrono::milliseconds timeout);
  void count_cursor_queries(const char* bytes, std::size_t length);
  static void on_output(const char* bytes, std::size_t length, void* user);
  static int on_bell(void* user);
  static int on_property(VTermProp property, VTermValue* value, void* user);
  static int on_push_line(int cols, const VTermScreenCell* cells, void* user);
  static int on_pop_line(int cols, VTermScreenCell* cells, void* user);

  int rows_;
  int cols_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_fd_ = -1;
  int slave_fd_ = -1;
  pid_t child_ = -1;
  // As a job: the session leader between this process and the child, and the pipe on
  // which it hands over the child's wait status.
  pid_t job_leader_ = -1;
  int job_status_fd_ = -1;
  bool answers_queries_ = true;
  bool keeps_scrollback_ = false;
  bool rewraps_ = false;
  std::vector<std::vector<VTermScreenCell>> scrollback_;
  int cursor_queries_ = 0;
  std::int64_t escapes_written_ = 0;
  // While drain() waits for its marker: the output read so far, held back from the screen.
  bool marker_pending_ = false;
  std::string held_output_;
  std::string query_tail_;  // the end of the last output read, for queries split across reads
  std::optional<int> exit_status_;
  std::optional<int> ending_signal_;
  termios modes_at_start_{};
  std::string replies_;
  bool recording_ = false;
  std::string recorded_;
  // Delayed answers: each piece with the time it is due.
  struct DueReply {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
    bool completes_answer = false;
  };
  bool delay_replies_ = false;
  std::chrono::milliseconds reply_delay_{0};
  std::chrono::milliseconds reply_split_gap_{0};
  std::vector<DueReply> due_replies_;
  int delayed_answers_sent_ = 0;
  void send_due_replies();
  std::vector<BellEvent> bells_;
  int title_changes_ = 0;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  bool reverse_video_ = false;
};

// Names the fields in which two sets of terminal modes differ; empty when they agree.
std::string describe_mode_difference(const termios& before, const termios& after);

}  // namespace terminal_test
