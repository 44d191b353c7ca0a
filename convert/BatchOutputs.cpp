#include "convert/BatchOutputs.h"

#include "convert/EncoderCommand.h"

namespace marlovent {
namespace {

// "NAME.3GP" in Folder, numbered: "NAME (N).3GP".
std::string Numbered(const std::string& Folder, const std::string& Source, int Number) {
  const std::string Name = OutputFileName(Source);
  const std::size_t Point = Name.rfind('.');
  return Folder + Name.substr(0, Point) + " (" + std::to_string(Number) + ")" + Name.substr(Point);
}

}  // namespace

std::string TBatchOutputs::PathFor(const std::string& Folder, const std::string& Source) const {
  const auto TakenByOther = [&](const std::string& Path) {
    const auto Found = FWritten.find(Path);
    return Found != FWritten.end() && Found->second != Source;
  };
  std::string Path = OutputPath(Folder, Source);
  for (int Number = 2; TakenByOther(Path); ++Number) Path = Numbered(Folder, Source, Number);
  return Path;
}

void TBatchOutputs::Written(const std::string& Path, const std::string& Source) {
  FWritten[Path] = Source;
}

TOutputWatch::TOutputWatch(std::string Path)
    : FPath(std::move(Path)), FBefore(platform::StampOf(FPath)) {}

bool TOutputWatch::RemoveIfTouched() const {
  const std::optional<platform::FileStamp> Now = platform::StampOf(FPath);
  if (!Now || Now == FBefore) return false;
  return platform::RemoveFile(FPath);
}

}  // namespace marlovent
