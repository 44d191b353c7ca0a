/*
 * Reports that no shell dialogs exist here, so browsing for a folder always gives nothing.
 */
#include "qt/ShellDialogs.h"

namespace marlovent::platform {

bool HasShellDialogs() {
  return false;
}

std::optional<std::string> ShellBrowseForFolder(QWidget*, const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace marlovent::platform
