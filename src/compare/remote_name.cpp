/*
 * Splits an operand into host and path, and builds the command that starts the server for it. The
 * configured remote shell command is cut into words by split_words, which command_fault uses too,
 * so that what is checked is split just as what is run. The server's own command line is quoted
 * for the shell on the other host.
 */
#include "compare/remote_name.h"

namespace compare {

// The first colon divides, so "box:/a:b" is the path "/a:b" on "box". A slash before it makes the
// name local, which is how "./box:x" reaches a local file.
std::optional<RemoteName> remote_name(std::string_view operand) {
  std::size_t colon = operand.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = operand.substr(0, colon);
  if (host.find('/') != std::string_view::npos) return std::nullopt;
  return RemoteName{std::string(host), std::string(operand.substr(colon + 1))};
}

std::string shell_quoted(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

// The words of command, and the quote still open at its end (0: none).
struct SplitCommand {
  std::vector<std::string> words;
  char open_quote = 0;
};

SplitCommand split_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < command.size() &&
                 (command[i + 1] == '"' || command[i + 1] == '\\')) {
        word += command[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      // Set at an opening quote too, so that '' yields an empty word instead of none.
      in_word = true;
      if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '\\' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    }
  }
  if (in_word) words.push_back(word);
  return {words, quote};
}

}  // namespace

std::vector<std::string> split_command(std::string_view command) {
  return split_words(command).words;
}

std::string command_fault(std::string_view command) {
  SplitCommand split = split_words(command);
  if (split.open_quote != 0)
    return std::string("has an unterminated ") + split.open_quote + " quote";
  if (split.words.empty()) return "needs a command";
  return {};
}

std::vector<std::string> serve_command(const RemoteSettings& settings, const RemoteName& name) {
  std::vector<std::string> words = split_command(settings.rsh);
  if (settings.batch && !words.empty()) {
    std::string_view program = words[0];
    std::size_t slash = program.rfind('/');
    if (slash != std::string_view::npos) program = program.substr(slash + 1);
    // Only ssh, by its name without directories, is given its own option; it then fails instead of
    // asking for a password.
    if (program == "ssh") {
      words.emplace_back("-o");
      words.emplace_back("BatchMode=yes");
    }
  }
  words.push_back(name.host);
  // The path is part of the option's word, so that no path becomes an option of its own.
  words.push_back(shell_quoted(settings.program) + " " +
                  shell_quoted(std::string(serve_option) + "=" + name.path));
  return words;
}

}  // namespace compare
