#include "platform/HelperProcess.h"

#include <unistd.h>

namespace marlovent::platform {

// POSIX needs no helper: the children die with the program (their parent-death signal).
struct HelperProcess::Impl {};

HelperProcess::HelperProcess(std::unique_ptr<Impl> Own) : FImpl(std::move(Own)) {}
HelperProcess::~HelperProcess() = default;

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string&) {
  return nullptr;
}

bool HelperProcess::Send(std::string_view) {
  return false;
}

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(::getpid());
}

void WaitForChildrenOf(unsigned long, int) {}

}  // namespace marlovent::platform
