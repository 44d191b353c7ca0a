// Puts the test suite's stand-in tool (FakeTool.cpp) into a folder under a tool's name: a link to
// it on POSIX, a copy named NAME.exe on Windows, where it acts as the tool of that name.
// Any thread; the folder must exist.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "tests/helpers/Utf8Path.h"

namespace marlovent::testing {

inline void PlaceStandIn(const std::string& StandIn, const std::string& Folder,
                         const std::string& Name) {
#ifdef _WIN32
  std::filesystem::copy_file(Fs(StandIn), Fs(Folder + platform::ExecutableName(Name)),
                             std::filesystem::copy_options::overwrite_existing);
#else
  std::filesystem::create_symlink(StandIn, Fs(Folder + Name));
#endif
}

}  // namespace marlovent::testing
