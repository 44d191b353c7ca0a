/*
 * AnswerOnParentConsole does nothing on POSIX; its body is empty.
 */
#include "platform/Console.h"

namespace marlovent::platform {

void AnswerOnParentConsole() {}

}  // namespace marlovent::platform
