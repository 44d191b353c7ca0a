/*
 * Turns termination signals into a call of OnRequest from the Qt event loop: the notifier watches
 * the descriptor that TerminationSignals::Install returns.
 */
#include <QSocketNotifier>

#include "platform/posix/TerminationSignals.h"
#include "qt/TerminationWatch.h"

namespace marlovent::qt {

struct TTerminationWatch::Watch {
  QSocketNotifier Notifier{platform::TerminationSignals::Install(), QSocketNotifier::Read};
};

TTerminationWatch::TTerminationWatch(std::function<void()> OnRequest)
    : FWatch(std::make_unique<Watch>()) {
  QObject::connect(&FWatch->Notifier, &QSocketNotifier::activated,
                   [OnRequest = std::move(OnRequest)] {
                     // A readable descriptor alone calls nothing; OnRequest runs only when Take
                     // returns true.
                     if (platform::TerminationSignals::Take()) OnRequest();
                   });
}

TTerminationWatch::~TTerminationWatch() = default;

}  // namespace marlovent::qt
