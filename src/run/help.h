// The texts of --help and --version, written instead of a run.
#pragma once

#include <string_view>

namespace run {

// The usage of the switches and the options, one line each, the keys, and the default end.
std::string_view help_text();

// The name and version, then the licence.
std::string_view version_text();

}  // namespace run
