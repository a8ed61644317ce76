#include "platform/verify.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>

namespace platform {
namespace {

TEST(VerifyTest, HoldingCheckDoesNothing) {
  EXPECT_NO_THROW(verify(true));
  EXPECT_NO_THROW(verify(1 + 1 == 2));
}

TEST(VerifyTest, FailedCheckNamesItsFileAndLine) {
  std::source_location here = std::source_location::current();
  try {
    verify(false, here);
    FAIL() << "no CheckFailure";
  } catch (const CheckFailure& failure) {
    EXPECT_EQ(failure.place(), "verify_test.cpp:" + std::to_string(here.line()));
    EXPECT_EQ(std::string(failure.what()), std::string(failure.place()));
  }
}

// The place is the caller's, not that of verify itself.
TEST(VerifyTest, PlaceIsWhereTheCheckIsWritten) {
  unsigned line = std::source_location::current().line() + 2;
  try {
    verify(false);
    FAIL() << "no CheckFailure";
  } catch (const CheckFailure& failure) {
    EXPECT_EQ(failure.place(), "verify_test.cpp:" + std::to_string(line));
  }
}

}  // namespace
}  // namespace platform
