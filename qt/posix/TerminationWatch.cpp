#include <QSocketNotifier>

#include "platform/TerminationSignals.h"
#include "qt/TerminationWatch.h"

namespace marlovent::platform {

struct TTerminationWatch::Watch {
  QSocketNotifier Notifier{TerminationSignals::Install(), QSocketNotifier::Read};
};

TTerminationWatch::TTerminationWatch(std::function<void()> OnRequest)
    : FWatch(std::make_unique<Watch>()) {
  QObject::connect(&FWatch->Notifier, &QSocketNotifier::activated,
                   [OnRequest = std::move(OnRequest)] {
                     if (TerminationSignals::Take()) OnRequest();
                   });
}

TTerminationWatch::~TTerminationWatch() = default;

}  // namespace marlovent::platform
