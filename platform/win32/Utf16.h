// UTF-8 inside the program, UTF-16 at every Windows call: the two conversions. Windows
// only; stateless functions, any thread.
#pragma once

#include <string>

namespace marlovent::platform {

std::wstring Utf16(const std::string& Text);
std::string Utf8(const std::wstring& Text);

}  // namespace marlovent::platform
