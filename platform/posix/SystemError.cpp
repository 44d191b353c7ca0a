/*
 * Makes errno errors read as the context, a colon, and the generic category's text for the code.
 */
#include "platform/SystemError.h"

#include <system_error>

namespace marlovent::platform {

std::string SystemErrorText(int Code) {
  return std::generic_category().message(Code);
}

SystemError::SystemError(const std::string& What, int Errno)
    : std::runtime_error(What + ": " + SystemErrorText(Errno)), FErrno(Errno) {}

}  // namespace marlovent::platform
