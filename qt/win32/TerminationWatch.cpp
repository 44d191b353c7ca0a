/*
 * Calls a given handler when Windows reports that the session really ends, using a native event
 * filter that the object installs on the application for its lifetime and that lets every message
 * pass on.
 */
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "qt/TerminationWatch.h"

namespace marlovent::qt {

struct TTerminationWatch::Watch final : QAbstractNativeEventFilter {
  std::function<void()> OnRequest;

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "windows_generic_MSG") return false;
    const MSG& Msg = *static_cast<const MSG*>(Message);
    // wParam TRUE: the session really ends (not only asked about), and the program with it.
    if (Msg.message == WM_ENDSESSION && Msg.wParam) OnRequest();
    // False: the message still reaches Qt, since the filter only watches.
    return false;
  }
};

TTerminationWatch::TTerminationWatch(std::function<void()> OnRequest)
    : FWatch(std::make_unique<Watch>()) {
  FWatch->OnRequest = std::move(OnRequest);
  QCoreApplication::instance()->installNativeEventFilter(FWatch.get());
}

TTerminationWatch::~TTerminationWatch() {
  // The application may already be gone by now, and then there is no filter to remove.
  if (QCoreApplication* Application = QCoreApplication::instance())
    Application->removeNativeEventFilter(FWatch.get());
}

}  // namespace marlovent::qt
