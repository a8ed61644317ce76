// Names of files on other hosts ([user@]host:path), and the command that serves one: the
// remote shell with its arguments, and the remote command quoted for the shell there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

struct RemoteName {
  std::string host;  // as given, with its user@
  std::string path;
};

// The host and path of an operand that names a file on another host: something before a
// colon, without a slash (so ./a:b and /x/a:b are local names), and not empty.
std::optional<RemoteName> remote_name(std::string_view operand);

// The word for a POSIX shell: single-quoted, each ' written as '\''. Nothing inside it
// expands, a newline included.
std::string shell_quoted(std::string_view word);

// A command line of the remote shell: words separated by blanks; quotes ('...' and "..."
// with \" and \\) and a backslash before a character keep blanks in a word.
std::vector<std::string> split_command(std::string_view command);

// What is wrong with a remote shell's command line, as the end of a sentence about it
// ("needs a command", "has an unterminated ' quote");
// empty when split_command reads it as it was meant: at least a word, every quote closed.
std::string command_fault(std::string_view command);

// How the other host is reached.
struct RemoteSettings {
  static constexpr std::int64_t default_timeout_seconds = 60;

  std::string rsh = "ssh";  // a command and its arguments
  std::string program = "duoscan";
  std::int64_t timeout_seconds = default_timeout_seconds;
  // No terminal to ask for a password on: ssh must not wait for one.
  bool batch = false;
};

// The option of the program on the other host that serves one file, read-only.
constexpr std::string_view serve_option = "--serve-file";

// The arguments that start the server for name: the remote shell's words, ssh's batch
// option where asked for and the shell is ssh, the host, and the remote command as one
// word of quoted words.
std::vector<std::string> serve_command(const RemoteSettings& settings, const RemoteName& name);

}  // namespace compare
