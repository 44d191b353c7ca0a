// Watches for the system's requests to end the program while it runs, and hands each to the
// interface thread's event loop.
//
// POSIX: SIGTERM, SIGINT and SIGHUP (through TerminationSignals' descriptor). Windows: the end
// of the user's session (WM_ENDSESSION), after which Windows ends the program; the handler
// runs before the answer goes back, so what it cleans up is cleaned up first. A plain close
// request (WM_CLOSE, as `taskkill` without /F sends) is the window's ordinary close.
//
// Made and destroyed on the interface thread while the QApplication exists; the handler runs
// there.
#pragma once

#include <functional>
#include <memory>

namespace marlovent::qt {

class TTerminationWatch {
 public:
  explicit TTerminationWatch(std::function<void()> OnRequest);
  ~TTerminationWatch();
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> FWatch;
};

}  // namespace marlovent::qt
