// The leftover guard program: marlovent-guard PROGRAM_ID, started by the program with the
// program's messages as its standard input (see convert/LeftoverGuard.h).
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "convert/LeftoverGuard.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM_ID\n", Argv[0]);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);  // paths as they were sent, byte for byte
#endif
  // The encoder ends within moments of the program; a bound keeps a stuck one from keeping
  // the guard forever.
  constexpr int WaitMs = 30000;
  const unsigned long ProgramId = std::strtoul(Argv[1], nullptr, 10);
  marlovent::RunLeftoverGuard(std::cin, ProgramId, WaitMs);
  return 0;
}
