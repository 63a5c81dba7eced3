/*
 * Hands the process arguments to vantorq::arg_main and returns its result as exit code.
 */
#include "main/entry.h"

int main(int argc, char* argv[]) { return vantorq::arg_main(argc, argv); }
