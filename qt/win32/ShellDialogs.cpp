#include "qt/ShellDialogs.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>

#include <QGuiApplication>
#include <QWidget>
#include <memory>

#include "platform/win32/Utf16.h"

namespace marlovent::platform {
namespace {

// An item identifier list the shell handed out; freed with CoTaskMemFree.
struct TItemListFree {
  void operator()(ITEMIDLIST* List) const { ::CoTaskMemFree(List); }
};
using UniqueItemList = std::unique_ptr<ITEMIDLIST, TItemListFree>;

// COM for this thread while the browser is open (the window system has usually set it up
// already; then this only counts up and down).
class TComScope {
 public:
  TComScope() : FInitialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~TComScope() {
    if (FInitialised) ::CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  bool FInitialised;
};

// Root's item list, or none (the desktop) when Root is empty or not understood.
UniqueItemList RootList(const std::wstring& Root) {
  if (Root.empty()) return nullptr;
  IShellFolder* Desktop = nullptr;
  if (FAILED(::SHGetDesktopFolder(&Desktop))) return nullptr;
  ITEMIDLIST* List = nullptr;
  std::wstring Name = Root;
  Desktop->ParseDisplayName(nullptr, nullptr, Name.data(), nullptr, &List, nullptr);
  Desktop->Release();
  return UniqueItemList(List);
}

}  // namespace

bool HasShellDialogs() {
  return QGuiApplication::platformName() == QStringLiteral("windows");
}

std::optional<std::string> ShellBrowseForFolder(QWidget* Owner, const std::string& Title,
                                                const std::string& Root) {
  const TComScope Com;
  const std::wstring WideTitle = Utf16(Title);
  const UniqueItemList RootItems = RootList(Utf16(Root));
  std::wstring DisplayName(MAX_PATH, L'\0');  // the shell writes the item's name here

  BROWSEINFOW Request{};
  Request.hwndOwner = Owner ? reinterpret_cast<HWND>(Owner->window()->winId()) : nullptr;
  Request.pidlRoot = RootItems.get();
  Request.pszDisplayName = DisplayName.data();
  Request.lpszTitle = WideTitle.c_str();
  // Only file-system folders may be chosen, and a path may be typed.
  Request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;

  const UniqueItemList Chosen(::SHBrowseForFolderW(&Request));
  if (!Chosen) return std::nullopt;
  std::wstring Path(MAX_PATH + 1, L'\0');
  if (!::SHGetPathFromIDListW(Chosen.get(), Path.data())) return std::nullopt;
  Path.resize(Path.find(L'\0'));
  return Utf8(Path);
}

}  // namespace marlovent::platform
