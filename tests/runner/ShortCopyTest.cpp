#include "runner/ShortCopy.h"

#include <gtest/gtest.h>

#include <string>

namespace marlovent {
namespace {

// Every length around the in-place paths' bounds (16, 32, 64) and past them, at an odd
// offset: the copy is exact and touches nothing beside it.
TEST(ShortCopy, CopiesExactlyTheBytesAskedForAtEveryLength) {
  std::string Source(100, '\0');
  for (std::size_t I = 0; I < Source.size(); ++I) Source[I] = static_cast<char>('A' + I % 58);
  for (std::size_t Count = 0; Count <= 80; ++Count) {
    std::string Target(100, '.');
    CopyShort(Target.data() + 3, Source.data() + 5, Count);
    const std::string Expected =
        std::string(3, '.') + Source.substr(5, Count) + std::string(97 - Count, '.');
    ASSERT_EQ(Target, Expected) << "Count " << Count;
  }
}

}  // namespace
}  // namespace marlovent
