#include "device/output_sink.h"

#include <cerrno>
#include <cstring>

#include "platform/terminal_session.h"

namespace device {

void DescriptorSink::write(const char* data, std::size_t size) {
  if (reader_gone_) return;
  platform::erase_line_apart_before_write(fd_);
  written(platform::write_all(fd_, data, size));
}

void DescriptorSink::written(int error) {
  if (error == EPIPE) {
    reader_gone_ = true;
    throw ReaderGone();
  }
  if (error != 0 && !failure_told_) {
    failure_told_ = true;
    constexpr char prefix[] = "duoscan: the report is incomplete: ";
    const char* reason = std::strerror(error);
    platform::erase_line_apart_before_write(error_fd_);
    platform::write_all(error_fd_, prefix, sizeof prefix - 1);
    platform::write_all(error_fd_, reason, std::strlen(reason));
    platform::write_all(error_fd_, "\n", 1);
  }
}

}  // namespace device
