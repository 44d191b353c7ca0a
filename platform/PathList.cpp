/*
 * Splits a PATH text into its folders, honouring double quotes on Windows, then walks them in
 * order, appends Name to each and returns the first candidate that the caller's test accepts.
 */
#include "platform/PathList.h"

namespace marlovent::platform {

std::vector<std::string> PathEntries(std::string_view PathText, TPathListRules Rules) {
  const bool Windows = Rules == TPathListRules::Windows;
  const char Separator = Windows ? ';' : ':';
  std::vector<std::string> Entries;
  std::string Entry;
  bool Quoted = false;
  // Drops empty entries, so "a::b" by POSIX rules yields just a and b.
  const auto Close = [&] {
    if (!Entry.empty()) Entries.push_back(std::move(Entry));
    Entry.clear();
  };
  for (const char C : PathText) {
    // A quote only flips the state and is never kept, so `"C:\x;y"` stays one entry, C:\x;y.
    if (Windows && C == '"') {
      Quoted = !Quoted;
    } else if (C == Separator && !Quoted) {
      Close();
    } else {
      Entry += C;
    }
  }
  Close();
  return Entries;
}

std::string FindInPathList(std::string_view PathText, const std::string& Name, TPathListRules Rules,
                           const std::function<bool(const std::string&)>& IsProgram) {
  const bool Windows = Rules == TPathListRules::Windows;
  for (std::string Candidate : PathEntries(PathText, Rules)) {
    // An entry is never empty.
    const char Last = Candidate.back();
    if (Last != '/' && !(Windows && Last == '\\')) Candidate += Windows ? '\\' : '/';
    Candidate += Name;
    if (IsProgram(Candidate)) return Candidate;
  }
  return {};
}

}  // namespace marlovent::platform
