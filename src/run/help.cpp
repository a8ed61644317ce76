#include "run/help.h"

namespace run {

#ifndef DUOSCAN_VERSION
#error "DUOSCAN_VERSION names the project's version"
#endif

std::string_view help_text() {
  return "Usage: duoscan [OPTION]... FILE1 FILE2 [/S:start] [/E:end] [/P:page]\n"
         "Lists every offset at which FILE1 and FILE2 differ, byte for byte.\n"
         "\n"
         "  /S:start          first offset to compare (default 0)\n"
         "  /E:end            last offset to compare, inclusive (default 100000000)\n"
         "  /P:page           lines per page before a pause, the banner and header lines\n"
         "                    counted too (default none)\n"
         "  --exit-code       exit status 0 equal, 1 different, 2 trouble or cut short\n"
         "                    before any difference\n"
         "  --quiet           write nothing, read no keys, stop at the first difference\n"
         "                    (with --format too: no listing)\n"
         "  --format=FORMAT   list the differences for scripts: plain, json or ranges\n"
         "  --progress        show the status line on standard error also when\n"
         "                    standard output is a pipe\n"
         "  --no-progress     show no status line on long runs\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "  --                what follows is names and switches, never options\n"
         "\n"
         "Keys: ESC aborts the run; any key goes on after a page pause.\n"
         "Values are decimal (1000, 1E6) or based (&H400 hexadecimal, &O17 octal).\n"
         "By default the comparison ends at offset 100000000: give /E: a larger value\n"
         "for bigger files.\n";
}

std::string_view version_text() {
  return "duoscan " DUOSCAN_VERSION
         "\n"
         "MIT License: free to use, copy, change and share; no warranty.\n";
}

}  // namespace run
