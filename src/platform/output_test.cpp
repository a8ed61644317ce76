#include "platform/output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace platform {
namespace {

// A datagram socket as the output takes no message larger than its buffer: the report
// goes out in smaller messages, in order, rather than not at all.
TEST(WriteAllTest, DatagramSocketGetsTheBytesInMessagesItCanHold) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
  std::string bytes;
  for (std::int64_t i = 0; i < (1 << 20); ++i)
    bytes += static_cast<char>('a' + i % 26 + i / 4096 % 3);
  std::string received;
  std::thread reader([&] {
    static char message[1 << 21];
    while (received.size() < bytes.size()) {
      ssize_t got = ::recv(pair[1], message, sizeof message, 0);
      if (got <= 0) break;
      received.append(message, static_cast<std::size_t>(got));
    }
  });
  int error = write_all(pair[0], bytes.data(), bytes.size());
  if (error != 0) ::shutdown(pair[1], SHUT_RDWR);
  reader.join();
  ::close(pair[0]);
  ::close(pair[1]);
  ASSERT_EQ(error, 0) << std::strerror(error);
  EXPECT_TRUE(received == bytes) << received.size() << " bytes received of " << bytes.size();
}

}  // namespace
}  // namespace platform
