/*
 * Writes output to a descriptor and sorts each result into success, ReaderGone for a closed pipe,
 * or a message on the error descriptor for the first other failure.
 */
#include "device/output_sink.h"

#include <cerrno>
#include <cstring>

#include "platform/status_line_printer.h"

namespace device {

void DescriptorSink::write(const char* data, std::size_t size) {
  if (reader_gone_) return;
  written(platform::status_line_printer().write(fd_, data, size));
}

void DescriptorSink::written(int error) {
  if (error == EPIPE) {
    // Set before the throw, so that a write made afterwards returns at once instead of throwing
    // again.
    reader_gone_ = true;
    throw ReaderGone();
  }
  if (error != 0 && !failure_told_) {
    failure_told_ = true;
    constexpr char prefix[] = "duoscan: the report is incomplete: ";
    const char* reason = std::strerror(error);
    platform::StatusLinePrinter& printer = platform::status_line_printer();
    printer.write(error_fd_, prefix, sizeof prefix - 1);
    printer.write(error_fd_, reason, std::strlen(reason));
    printer.write(error_fd_, "\n", 1);
  }
}

}  // namespace device
