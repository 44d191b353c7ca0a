// TTempDir: a fresh folder under /tmp (on Windows under the user's temporary folder, with "\"
// in its path) for one test, removed with everything in it when the test ends (also folders
// the test made read-only). Throws when it cannot be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace marlovent::testing {

class TTempDir {
 public:
#ifdef _WIN32
  explicit TTempDir(const std::string& Name) {
    namespace fs = std::filesystem;
    std::random_device Seed;
    for (int Try = 0; Try < 100; ++Try) {
      const fs::path Candidate = fs::temp_directory_path() /
                                 ("marlovent-" + Name + "-" + std::to_string(Seed() % 1000000));
      if (fs::create_directory(Candidate)) {
        const std::u8string Utf8 = Candidate.u8string();
        FPath.assign(Utf8.begin(), Utf8.end());
        return;
      }
    }
    throw std::runtime_error("no fresh temporary folder for " + Name);
  }
#else
  explicit TTempDir(const std::string& Name) {
    std::string Template = "/tmp/marlovent-" + Name + "-XXXXXX";
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed for " + Template);
    FPath = Template;
  }
#endif
  ~TTempDir() {
    namespace fs = std::filesystem;
    std::error_code Ignored;
    for (auto At = fs::recursive_directory_iterator(FPath, Ignored);
         At != fs::recursive_directory_iterator(); At.increment(Ignored))
      if (At->is_directory(Ignored) && !At->is_symlink(Ignored))
        fs::permissions(At->path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(FPath, Ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const {
    return FPath;
  }

 private:
  std::string FPath;
};

}  // namespace marlovent::testing
