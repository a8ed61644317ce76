#include "run/out_of_memory.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "device/console.h"
#include "platform/output.h"
#include "platform/status_line_printer.h"
#include "report/fatal_places.h"

namespace run {

namespace {

constexpr std::string_view message = "Out of memory";
// The report is put piece by piece into the room the console keeps for it.
static_assert(message.size() <= device::Console::spare_piece_size);
static_assert(report::fatal_place::run_sequence.size() <= device::Console::spare_piece_size);

platform::TerminalSession* terminal_to_give_back = nullptr;
const RunIo* run_under_way = nullptr;
bool as_error_line = false;
int status_on_failure = 0;

void write_piece(std::string_view text) {
  platform::status_line_printer().write(platform::standard_output, text.data(), text.size());
}

[[noreturn]] void on_out_of_memory() {
  // A failure on the way out throws instead of coming back here.
  std::set_new_handler(nullptr);
  if (as_error_line) {
    constexpr std::string_view line = "duoscan: Out of memory\n";
    platform::status_line_printer().write(platform::standard_error, line.data(), line.size());
  } else if (run_under_way != nullptr) {
    try {
      put_fatal_report(*run_under_way, message, report::fatal_place::run_sequence);
    } catch (const device::ReaderGone&) {
      // Nobody reads the report: the process ends all the same.
    }
  } else {
    for (std::string_view piece : {std::string_view("\r\n"), message, std::string_view(" in "),
                                   report::fatal_place::run_program, std::string_view("\r\n")})
      write_piece(piece);
  }
  if (terminal_to_give_back != nullptr) terminal_to_give_back->restore();
  // Every file is closed as the process ends; nothing of the run is left to unwind.
  std::_Exit(status_on_failure);
}

}  // namespace

void end_on_out_of_memory(platform::TerminalSession& terminal) {
  terminal_to_give_back = &terminal;
  std::set_new_handler(on_out_of_memory);
}

void tell_out_of_memory_as(bool error_line, int exit_status) {
  as_error_line = error_line;
  status_on_failure = exit_status;
}

OutOfMemoryReportThrough::OutOfMemoryReportThrough(const RunIo& io) {
  run_under_way = &io;
}

OutOfMemoryReportThrough::~OutOfMemoryReportThrough() {
  run_under_way = nullptr;
}

}  // namespace run
