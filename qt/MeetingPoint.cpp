// What both systems' meeting points share: the tidying of a name's parts and the time left
// for a wait.
#include "qt/MeetingPoint.h"

#include <algorithm>
#include <climits>

namespace marlovent::qt {

std::string MeetingPointPart(const std::string& Text) {
  std::string Out = Text;
  for (char& C : Out) {
    const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
                       C == '.' || C == '-';
    if (!Plain) C = '_';
  }
  return Out;
}

int MsLeft(TMeetingPoint::TClock::time_point Deadline) {
  const auto Left =
      std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TMeetingPoint::TClock::now())
          .count();
  return int(std::clamp<long long>(Left, 0, INT_MAX));
}

}  // namespace marlovent::qt
