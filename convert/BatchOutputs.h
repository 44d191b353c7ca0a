// TBatchOutputs: the output files of one batch, so that the batch never overwrites its own
// results and never leaves a failed run's leftovers behind.
//
// Two sources can have the same output name ("a.rm" and "a.rmvb", or "01.rmvb" from two
// folders). An entry whose output path an earlier entry of the batch has written for
// another source gets the next name that no entry of the batch has written for another
// source: "a (2).3GP", "a (3).3GP", ... A file that was there before the batch is
// overwritten, as the encoder is told to.
// A run that fails leaves no output file: what it wrote goes, while a file of that name
// that it never touched (it failed before it opened its output) stays. Whether it touched
// the file is told from the file's stamp before and after the run.
// One batch owns one TBatchOutputs; interface thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/FileSystem.h"

namespace marlovent {

class TBatchOutputs {
 public:
  // Where the entry of Source writes in Folder.
  std::string PathFor(const std::string& Folder, const std::string& Source) const;
  // Records that the entry of Source wrote Path.
  void Written(const std::string& Path, const std::string& Source);

 private:
  std::map<std::string, std::string> FWritten;  // output path -> the source it came from
};

// The output's stamp before a run, to tell afterwards whether the run touched it.
class TOutputWatch {
 public:
  explicit TOutputWatch(std::string Path);
  // A stamp taken elsewhere (by the program, for its leftover guard).
  TOutputWatch(std::string Path, std::optional<platform::FileStamp> Before)
      : FPath(std::move(Path)), FBefore(Before) {}
  const std::string& Path() const { return FPath; }
  const std::optional<platform::FileStamp>& Before() const { return FBefore; }
  // After a failed run: removes the file when the run created or changed it. True when
  // it removed one.
  bool RemoveIfTouched() const;

 private:
  std::string FPath;
  std::optional<platform::FileStamp> FBefore;
};

}  // namespace marlovent
