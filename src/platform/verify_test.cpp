/*
 * Checks that verify ignores a true condition and turns a false one into a CheckFailure that names
 * the calling file and line.
 */
#include "platform/verify.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(VerifyTest, HoldingCheckDoesNothing) {
  EXPECT_NO_THROW(verify(true));
  EXPECT_NO_THROW(verify(1 + 1 == 2));
}

TEST(VerifyTest, FailedCheckNamesItsFileAndLine) {
  unsigned line = __LINE__;
  try {
    verify(false, __FILE__, line);
    // Without this, a verify that returned would let the test pass.
    FAIL() << "no CheckFailure";
  } catch (const CheckFailure& failure) {
    EXPECT_EQ(failure.place(), "verify_test.cpp:" + std::to_string(line));
    EXPECT_EQ(std::string(failure.what()), std::string(failure.place()));
  }
}

// The place is the caller's, not that of verify itself.
TEST(VerifyTest, PlaceIsWhereTheCheckIsWritten) {
  // The + 2 reaches the verify(false) below, so the distance between them must stay.
  unsigned line = __LINE__ + 2;
  try {
    verify(false);
    FAIL() << "no CheckFailure";
  } catch (const CheckFailure& failure) {
    EXPECT_EQ(failure.place(), "verify_test.cpp:" + std::to_string(line));
  }
}

}  // namespace
}  // namespace platform
