// TScopedPath: sets PATH for one test, so that no real tool is found there, and puts the old one
// back at its end. Only between runs: no other thread reads the environment then.
#pragma once

#include <cstdlib>
#include <string>

namespace marlovent::testing {

inline void SetEnvironment(const std::string& Name, const std::string& Value) {
#ifdef _WIN32
  _putenv_s(Name.c_str(), Value.c_str());
#else
  ::setenv(Name.c_str(), Value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
#endif
}

class TScopedPath {
 public:
  explicit TScopedPath(const std::string& Path) {
    if (const char* Old = std::getenv("PATH")) FOld = Old;  // NOLINT(concurrency-mt-unsafe)
    SetEnvironment("PATH", Path);
  }
  ~TScopedPath() { SetEnvironment("PATH", FOld); }
  TScopedPath(const TScopedPath&) = delete;
  TScopedPath& operator=(const TScopedPath&) = delete;

 private:
  std::string FOld;
};

}  // namespace marlovent::testing
