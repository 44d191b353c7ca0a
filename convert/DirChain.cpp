#include "convert/DirChain.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace marlovent {
namespace {

// A root (the empty level before a leading separator, a drive, a network share) always
// exists.
bool LevelExists(const std::string& Level) {
  return platform::IsRootLevel(Level) || platform::DirectoryExists(Level);
}

}  // namespace

std::vector<std::string> DirChain(const std::string& Path) {
  std::vector<std::string> Chain;
  // A network share's "\\server\share" is one level, not three.
  for (std::size_t At = platform::RootPrefixLength(Path); At < Path.size(); ++At)
    if (platform::IsPathSeparator(Path[At])) Chain.push_back(Path.substr(0, At));
  Chain.push_back(Path);
  return Chain;
}

std::string DirChainFailureMessage(const std::string& Path) {
  return "建立目录：" + Path + "出错！\r\n\r\n请检查目录名是否正确。";
}

void CreateDirChain(const std::string& Path, const TShowErrorEvent& ShowError) {
  if (platform::DirectoryExists(Path)) return;
  try {
    for (const std::string& Level : DirChain(Path))
      if (!LevelExists(Level)) platform::CreateDirectory(Level);
  } catch (const platform::EInOutError&) {
    if (ShowError) ShowError(DirChainFailureMessage(Path));
    throw;
  }
}

}  // namespace marlovent
