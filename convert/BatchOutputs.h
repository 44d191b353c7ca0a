// TBatchOutputs: the output names of one batch, so that a batch never writes over a file it
// must keep: a source of the queue, or a result it has made itself.
//
// Two sources can have the same output name ("a.rm" and "a.rmvb", "01.rmvb" from two folders,
// "a.rm" and "A.RM" where the file system ignores letter case), and an output name can name a
// queued source itself (a queued "movie.3GP" whose output folder is its own folder, also when
// reached through a link). An entry whose usual output is such a file gets the next name that is
// none: "a (2).3GP", "a (3).3GP", ... The names are compared as files (the file that the name
// would open: its device and inode, or on Windows its volume and file index), so links, ".."
// and letter case count. A file that was there before the batch and is no source is replaced,
// as the encoder is told to (the run moves it aside first; see RunOutput.h).
// One batch owns one TBatchOutputs; interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace marlovent {

class TBatchOutputs {
 public:
  // Where the entry of Source writes in Folder, checked against the files there now: the
  // usual name unless that names the file of one of QueueSources (every entry's source) or an
  // output that this batch wrote for another source.
  std::string PathFor(const std::string& Folder, const std::string& Source,
                      const std::vector<std::string>& QueueSources) const;
  // Records that the entry of Source wrote Path.
  void Written(const std::string& Path, const std::string& Source);

 private:
  struct TWritten {
    platform::FileStamp Output;
    std::string Source;
    std::optional<platform::FileStamp> SourceFile;
  };
  bool SameSource(const TWritten& Written, const std::string& Source,
                  const std::optional<platform::FileStamp>& SourceFile) const;
  std::vector<TWritten> FWritten;
};

}  // namespace marlovent
