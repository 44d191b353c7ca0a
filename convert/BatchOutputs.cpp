/*
 * Chooses each batch entry's output path and remembers which outputs the batch has written.
 * PathFor starts from the usual name and tries numbered names from 2 upward. It stops at the first
 * name that opens no file, or that opens a file which is neither a queued source nor an output
 * recorded for another source. Written records an output only once it can be stamped, and all
 * comparisons use file identity through platform stamps.
 */
#include "convert/BatchOutputs.h"

#include "convert/EncoderCommand.h"

namespace marlovent {
namespace {

// "NAME.3GP" in Folder, numbered: "NAME (N).3GP".
std::string Numbered(const std::string& Folder, const std::string& Source, int Number) {
  const std::string Name = OutputFileName(Source);
  // OutputFileName always ends in ".3GP", so a point is always found; for source "dir/a.rmvb" and
  // Number 3 this gives Folder + "a (3).3GP".
  const std::size_t Point = Name.rfind('.');
  return Folder + Name.substr(0, Point) + " (" + std::to_string(Number) + ")" + Name.substr(Point);
}

std::vector<platform::FileStamp> FilesOf(const std::vector<std::string>& Paths) {
  std::vector<platform::FileStamp> Files;
  Files.reserve(Paths.size());
  // Paths that open no file are dropped, so the result may be shorter than Paths.
  for (const std::string& Path : Paths)
    if (const auto File = platform::StampOf(Path)) Files.push_back(*File);
  return Files;
}

}  // namespace

bool TBatchOutputs::SameSource(const TWritten& Written, const std::string& Source,
                               const std::optional<platform::FileStamp>& SourceFile) const {
  // File identity decides when both sources could be stamped; otherwise the path strings are
  // compared.
  if (Written.SourceFile && SourceFile) return Written.SourceFile->SameFileAs(*SourceFile);
  return Written.Source == Source;
}

std::string TBatchOutputs::PathFor(const std::string& Folder, const std::string& Source,
                                   const std::vector<std::string>& QueueSources) const {
  // Queue sources are stamped once per call, not once per candidate name.
  const std::vector<platform::FileStamp> Sources = FilesOf(QueueSources);
  const std::optional<platform::FileStamp> SourceFile = platform::StampOf(Source);
  const auto Taken = [&](const std::string& Path) {
    // A name that opens no file can overwrite nothing.
    const std::optional<platform::FileStamp> File = platform::StampOf(Path);
    if (!File) return false;
    for (const platform::FileStamp& Queued : Sources)
      if (File->SameFileAs(Queued)) return true;
    for (const TWritten& Written : FWritten)
      if (File->SameFileAs(Written.Output) && !SameSource(Written, Source, SourceFile)) return true;
    return false;
  };
  std::string Path = OutputPath(Folder, Source);
  // If "a.3GP" and "a (2).3GP" are both taken, the result is "a (3).3GP".
  for (int Number = 2; Taken(Path); ++Number) Path = Numbered(Folder, Source, Number);
  return Path;
}

void TBatchOutputs::Written(const std::string& Path, const std::string& Source) {
  // An output that cannot be stamped is not recorded, so later PathFor calls do not protect it.
  if (const auto Output = platform::StampOf(Path))
    FWritten.push_back({*Output, Source, platform::StampOf(Source)});
}

}  // namespace marlovent
