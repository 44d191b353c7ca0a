#include "platform/PathList.h"

namespace marlovent::platform {

std::vector<std::string> PathEntries(std::string_view PathText, TPathListRules Rules) {
  const bool Windows = Rules == TPathListRules::Windows;
  const char Separator = Windows ? ';' : ':';
  std::vector<std::string> Entries;
  std::string Entry;
  bool Quoted = false;
  const auto Close = [&] {
    if (!Entry.empty()) Entries.push_back(std::move(Entry));
    Entry.clear();
  };
  for (const char C : PathText) {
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

}  // namespace marlovent::platform
