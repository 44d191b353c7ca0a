/*
 * Copies the Argc entries of Argv, in order, into a vector of strings.
 */
#include "platform/ProgramArguments.h"

namespace marlovent::platform {

std::vector<std::string> ProgramArguments(int Argc, char** Argv) {
  return std::vector<std::string>(Argv, Argv + Argc);
}

}  // namespace marlovent::platform
