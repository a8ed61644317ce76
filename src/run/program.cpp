#include "run/program.h"

#include "platform/output.h"
#include "platform/process.h"
#include "report/console.h"
#include "report/keyboard.h"
#include "run/run.h"

namespace run {

int run_program(int argc, char** argv) {
  platform::ignore_broken_pipe();
  report::DescriptorSink standard_output(platform::standard_output);
  report::Console console(standard_output);
  report::RedirectedKeyboard keyboard(platform::standard_input, [&console] { console.flush(); });
  bool interactive = platform::is_terminal(platform::standard_input) &&
                     platform::is_terminal(platform::standard_output);
  run_sequence(platform::command_tail(argc, argv),
               {console, keyboard, compare::posix_file_layer(), interactive});
  console.flush();
  return 0;
}

}  // namespace run
