// Windows' own dialogs: the open-file dialog (Qt shows the system's when asked for a native
// one) and the shell's folder browser ("Browse For Folder"), which lists only file-system
// folders and has an edit box where a folder's path may be typed.
//
// They exist only where the window lives on the Windows window system; elsewhere (Linux, or
// Windows with Qt's offscreen platform) the program shows Qt's own. Interface thread only.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace marlovent::platform {

// Whether Windows' own dialogs can be shown over the program's windows.
bool HasShellDialogs();

// Shows the browser, modal to Owner, with Title above the tree whose top is Root (the
// desktop when empty). The chosen folder's path as the shell gives it (a drive root keeps
// its "\"); nothing when cancelled or when the chosen item is not a file-system folder.
std::optional<std::string> ShellBrowseForFolder(QWidget* Owner, const std::string& Title,
                                                const std::string& Root);

}  // namespace marlovent::platform
