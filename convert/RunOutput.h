// TRunOutput: the output file of one encoder run, and the earlier file the run would replace.
//
// The encoder is told to overwrite (-y): it truncates an earlier file at its output path at
// once, so a run that then fails (a full disk, a source that went away, the encoder killed)
// would lose it. Before the run the earlier file is therefore moved aside within its folder,
// by a rename (which needs no space on the disk), to "NAME.3GP.marlovent-backup" (or
// "...-backup-2" and so on when that name is taken): a name that no output ever has, since
// every output ends in ".3GP". A run that succeeds deletes it; a run that fails or is stopped,
// or a program that ends in the middle of the run, puts it back in place of what the run wrote.
// A file that cannot be moved aside stays and is overwritten, as the encoder is told; its stamp
// then tells afterwards whether the run touched it, so that a failed run removes only what it
// wrote itself.
//
// A value; the program's interface thread uses it around a run, and the leftover guard program
// rebuilds it from the program's messages to do the same when the program has gone.
#pragma once

#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace marlovent {

// What a moved-aside earlier file's name ends with.
inline constexpr const char* AsideSuffix = ".marlovent-backup";

class TRunOutput {
 public:
  // The output Path as it is before the run: its stamp and, when a file is there, the free
  // name it would be moved aside to. Nothing is moved yet.
  static TRunOutput Plan(std::string Path);
  // As the leftover guard rebuilds it. Aside: "" when no earlier file is moved aside.
  TRunOutput(std::string Path, std::optional<platform::FileStamp> Before, std::string Aside)
      : FPath(std::move(Path)), FBefore(Before), FAside(std::move(Aside)) {}

  const std::string& Path() const { return FPath; }
  // The stamp of the file at Path before the run; empty when there was none.
  const std::optional<platform::FileStamp>& Before() const { return FBefore; }
  // Where the earlier file is (or is to be) moved aside; "" for none.
  const std::string& Aside() const { return FAside; }

  // Moves the earlier file aside as planned. When it cannot be moved, it stays where it is and
  // the plan forgets the aside name. True when it was moved.
  bool MoveAside();

  // The stamp of the file the run wrote at Path; empty when the file there is none, or is the
  // earlier file that the run never touched.
  std::optional<platform::FileStamp> Written() const;

  // The run failed or was stopped: what it wrote at Path goes and the earlier file is put back
  // there. Safe to call again, also by the guard after the program did it. True when it
  // changed anything.
  bool Undo() const;

  // The run succeeded: its output stays, the moved-aside earlier file goes.
  void Keep() const;

 private:
  std::string FPath;
  std::optional<platform::FileStamp> FBefore;
  std::string FAside;
};

}  // namespace marlovent
