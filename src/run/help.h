// The texts of --help and --version, written instead of a run.
#pragma once

#include <string>
#include <string_view>

namespace run {

// The usage of the switches and the options, made from the tables that read them with
// their defaults, the keys, and the default end.
std::string help_text();

// The name and version, then the licence.
std::string_view version_text();

}  // namespace run
