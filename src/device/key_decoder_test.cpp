/*
 * Feeds bytes with made-up arrival times to a decoder and compares the codes that come out. A
 * table covers whole, broken-off and cut-short input, read long after the wait has run out; the
 * two tests after it split a key over two add calls and ask for it before and after the rest
 * arrives. Times are plain numbers, so nothing sleeps.
 */
#include "device/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace device {
namespace {

// The codes of every key in bytes, once nothing more will follow them.
std::vector<int> keys_of(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0);
  std::vector<int> codes;
  // Time 1000 is far past the deadline of 0 + 30 ms, so a sequence cut short is given up as a key.
  // The loop must go on at 0, which is a real key's code; only a negative code ends it.
  for (int code = decoder.next_key(1000); code >= 0; code = decoder.next_key(1000))
    codes.push_back(code);
  return codes;
}

TEST(KeyDecoderTest, SortsTerminalBytesIntoKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"letter", "a", {'a'}},
      {"enter", "\r", {13}},
      {"ctrl-c", "\x03", {3}},
      {"tab", "\t", {9}},
      {"backspace", "\x7f", {8}},
      {"ctrl-h", "\x08", {8}},
      {"lone escape", "\x1b", {27}},
      {"up", "\x1b[A", {0}},
      {"ctrl-right", "\x1b[1;5C", {0}},
      {"application up", "\x1bOA", {0}},
      {"f1", "\x1bOP", {0}},
      {"f5", "\x1b[15~", {0}},
      {"shift-f12", "\x1b[24;2~", {0}},
      {"console f1", "\x1b[[A", {0}},
      {"shift-tab", "\x1b[Z", {0}},
      {"alt-a",
       "\x1b"
       "a",
       {0}},
      {"alt-up", "\x1b\x1b[A", {0}},
      {"two escapes", "\x1b\x1b", {27, 27}},
      {"utf-8 e acute", "\xC3\xA9", {0xC3}},
      {"utf-8 euro", "\xE2\x82\xAC", {0xE2}},
      {"alt-e acute", "\x1b\xC3\xA9", {0}},
      {"keys in a row", "x\x1b[Dy\x1b", {'x', 0, 'y', 27}},
      {"sequence broken off", "\x1b[1\x03", {0, 3}},
      // Input that ends inside a sequence: what arrived is one key.
      {"sequence cut short", "\x1b[1;5", {0}},
      {"console f1 cut short", "\x1b[[", {0}},
      {"alt-up cut short", "\x1b\x1b[1", {0}},
      {"alt-f5 cut short", "\x1b\x1b[15", {0}},
      {"alt-console-f1 cut short", "\x1b\x1b[[", {0}},
      {"alt with ss3 cut short", "\x1b\x1bO", {0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keys_of(c.bytes), c.codes) << c.name;
}

TEST(KeyDecoderTest, EscapeWaitsBrieflyForTheRestOfASequence) {
  KeyDecoder decoder;
  const unsigned char esc[] = {0x1b};
  const unsigned char rest[] = {'[', 'B'};
  decoder.add(esc, 1, 100);
  EXPECT_EQ(decoder.next_key(100), -1);
  // At 129 the wait of 30 ms that began at 100 still has one millisecond to go.
  EXPECT_EQ(decoder.next_key(100 + KeyDecoder::escape_wait_ms - 1), -1);
  decoder.add(rest, 2, 110);
  EXPECT_EQ(decoder.next_key(110), 0);
  EXPECT_EQ(decoder.next_key(110), -1);

  decoder.add(esc, 1, 200);
  // The deadline itself, 230, already counts as too late, so the ESC comes out alone.
  EXPECT_EQ(decoder.next_key(200 + KeyDecoder::escape_wait_ms), 27);
  EXPECT_FALSE(decoder.incomplete());
}

TEST(KeyDecoderTest, SplitUtf8CharacterIsOneKey) {
  KeyDecoder decoder;
  const unsigned char lead[] = {0xE2, 0x82};
  const unsigned char tail[] = {0xAC, 'z'};
  decoder.add(lead, 2, 0);
  EXPECT_EQ(decoder.next_key(1), -1);
  decoder.add(tail, 2, 2);
  // 0xE2 opens a three-byte character, so the third byte completes it at once and 'z' is left as
  // its own key.
  EXPECT_EQ(decoder.next_key(2), 0xE2);
  EXPECT_EQ(decoder.next_key(2), 'z');
}

}  // namespace
}  // namespace device
