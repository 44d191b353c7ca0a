// Fs: a UTF-8 path for std::filesystem and the file streams. Given a plain string, they take
// it in the ANSI code page on Windows, where a name in another script would not survive.
// Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>

namespace marlovent::testing {

inline std::filesystem::path Fs(const std::string& Path) {
  return std::filesystem::path(std::u8string(Path.begin(), Path.end()));
}

}  // namespace marlovent::testing
