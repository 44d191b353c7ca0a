#include "platform/PathList.h"

#include <gtest/gtest.h>

#include "tests/helpers/ParamName.h"

namespace marlovent::platform {
namespace {

using Entries = std::vector<std::string>;

struct EntriesCase {
  const char* Path;
  TPathListRules Rules;
  Entries Folders;
};

class PathEntriesTest : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(PathEntriesTest, AreTheFoldersTheSystemSearches) {
  EXPECT_EQ(PathEntries(GetParam().Path, GetParam().Rules), GetParam().Folders) << GetParam().Path;
}

constexpr TPathListRules Posix = TPathListRules::Posix;
constexpr TPathListRules Windows = TPathListRules::Windows;

INSTANTIATE_TEST_SUITE_P(
    Table, PathEntriesTest,
    ::testing::Values(
        EntriesCase{"", Posix, {}}, EntriesCase{"/usr/bin", Posix, {"/usr/bin"}},
        // empty entries (the working folder) are skipped
        EntriesCase{":/a::/b c/:", Posix, {"/a", "/b c/"}},
        // quotes and semicolons are a POSIX folder's own bytes
        EntriesCase{R"("/a b":/c;d)", Posix, {R"("/a b")", "/c;d"}}, EntriesCase{"", Windows, {}},
        EntriesCase{R"(C:\a;D:\b\)", Windows, {R"(C:\a)", R"(D:\b\)"}},
        EntriesCase{R"(;C:\a;;C:\b;)", Windows, {R"(C:\a)", R"(C:\b)"}},
        // a colon does not separate on Windows
        EntriesCase{R"(C:\a:b)", Windows, {R"(C:\a:b)"}},
        // quotes around an entry are removed, blanks stay
        EntriesCase{R"("C:\ff bin";C:\x)", Windows, {R"(C:\ff bin)", R"(C:\x)"}},
        // every quote is removed, also inside an entry
        EntriesCase{R"(C:\"ff bin"\x;C:\a"b)", Windows, {R"(C:\ff bin\x)", R"(C:\ab)"}},
        // a semicolon inside quotes is the folder's own
        EntriesCase{R"("C:\a;b";C:\c)", Windows, {R"(C:\a;b)", R"(C:\c)"}},
        // an entry that is empty without its quotes is skipped
        EntriesCase{R"("";C:\a;"")", Windows, {R"(C:\a)"}},
        // an unclosed quote runs to the end
        EntriesCase{R"(C:\a;"C:\b;C:\c)", Windows, {R"(C:\a)", R"(C:\b;C:\c)"}},
        EntriesCase{R"(D:\视频 工具;"E:\新 建")", Windows, {R"(D:\视频 工具)", R"(E:\新 建)"}}),
    [](const auto& Info) { return marlovent::testing::ParamName(Info.index, Info.param.Path); });

}  // namespace
}  // namespace marlovent::platform
