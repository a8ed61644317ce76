// duoscan: lists every offset at which two files differ.
#include "run/program.h"

int main(int argc, char** argv) {
  return run::run_program(argc, argv);
}
