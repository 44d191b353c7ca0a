// SystemError: an operating-system call failed. The message names the call and gives the
// system's own text for the error code (errno on POSIX, GetLastError on Windows).
//
// A plain value; any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace marlovent::platform {

class SystemError : public std::runtime_error {
 public:
  SystemError(const std::string& What, int Code);
  // errno on POSIX, GetLastError on Windows.
  int Errno() const { return FErrno; }

 private:
  int FErrno;
};

// The system's text for an error code of this system (errno, or GetLastError on Windows).
std::string SystemErrorText(int Code);

}  // namespace marlovent::platform
