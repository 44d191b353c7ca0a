#include "convert/RunOutput.h"

namespace marlovent {
namespace {

// Enough for the leftovers of many power cuts; past them the earlier file stays in place.
constexpr int AsideNames = 100;

std::string AsideName(const std::string& Path, int Number) {
  return Path + AsideSuffix + (Number == 1 ? std::string() : "-" + std::to_string(Number));
}

std::string FreeAsideName(const std::string& Path) {
  for (int Number = 1; Number <= AsideNames; ++Number) {
    std::string Name = AsideName(Path, Number);
    if (!platform::StampOf(Name) && !platform::DirectoryExists(Name)) return Name;
  }
  return {};
}

}  // namespace

TRunOutput TRunOutput::Plan(std::string Path) {
  std::optional<platform::FileStamp> Before = platform::StampOf(Path);
  std::string Aside;
  if (Before && !platform::DirectoryExists(Path)) Aside = FreeAsideName(Path);
  return TRunOutput(std::move(Path), Before, std::move(Aside));
}

bool TRunOutput::MoveAside() {
  if (FAside.empty()) return false;
  if (platform::RenameIfFree(FPath, FAside)) return true;
  FAside.clear();
  FBefore = platform::StampOf(FPath);
  return false;
}

std::optional<platform::FileStamp> TRunOutput::Written() const {
  std::optional<platform::FileStamp> Now = platform::StampOf(FPath);
  // With the earlier file moved aside, whatever is at Path now came from the run.
  if (!Now || (FAside.empty() && Now == FBefore)) return std::nullopt;
  return Now;
}

bool TRunOutput::Undo() const {
  if (!FAside.empty()) {
    // No file under the aside name: it was never moved there, or is back already.
    if (!platform::StampOf(FAside)) return false;
    if (platform::RenameOver(FAside, FPath)) return true;
    // It cannot go back (the folder turned read-only): what the run wrote goes all the same,
    // and the earlier file waits under its aside name.
    return Written() && platform::RemoveFile(FPath);
  }
  return Written() && platform::RemoveFile(FPath);
}

void TRunOutput::Keep() const {
  if (!FAside.empty()) platform::RemoveFile(FAside);
}

}  // namespace marlovent
