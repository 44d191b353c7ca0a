#include "platform/PathList.h"

#include <gtest/gtest.h>

#include <set>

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

// The search through PATH, with a stand-in for the file system: which files each system
// looks at, in which order, and which one it takes.
struct SearchCase {
  const char* Path;
  TPathListRules Rules;
  const char* Name;
  std::set<std::string> Programs;  // the files the stand-in can run
  Entries Tried;                   // every file looked at, in order
  const char* Found;
};

class FindInPathListTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindInPathListTest, TakesTheFirstProgramInPathOrder) {
  const SearchCase& Case = GetParam();
  Entries Tried;
  const std::string Found =
      FindInPathList(Case.Path, Case.Name, Case.Rules, [&](const std::string& Candidate) {
        Tried.push_back(Candidate);
        return Case.Programs.count(Candidate) > 0;
      });
  EXPECT_EQ(Found, Case.Found);
  EXPECT_EQ(Tried, Case.Tried);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindInPathListTest,
    ::testing::Values(
        // the first folder that has it wins; a folder's own "/" is not doubled
        SearchCase{"/a:/b/:/c",
                   Posix,
                   "ffmpeg",
                   {"/b/ffmpeg", "/c/ffmpeg"},
                   {"/a/ffmpeg", "/b/ffmpeg"},
                   "/b/ffmpeg"},
        // found nowhere: every folder was looked in; empty entries were not
        SearchCase{"::/a::/b:", Posix, "mplayer", {}, {"/a/mplayer", "/b/mplayer"}, ""},
        SearchCase{"", Posix, "mplayer", {"mplayer", "/mplayer"}, {}, ""},
        // a backslash is a POSIX folder's own byte, no separator
        SearchCase{
            R"(/x\)", Posix, "ffmpeg", {R"(/x\/ffmpeg)"}, {R"(/x\/ffmpeg)"}, R"(/x\/ffmpeg)"},
        // Windows joins with a backslash unless the folder ends in "\" or "/"
        SearchCase{
            R"(C:\a;C:\b\;D:/c/;D:/d)",
            Windows,
            "ffmpeg.exe",
            {},
            {R"(C:\a\ffmpeg.exe)", R"(C:\b\ffmpeg.exe)", "D:/c/ffmpeg.exe", R"(D:/d\ffmpeg.exe)"},
            ""},
        // a quoted folder with a semicolon in it; a colon does not separate
        SearchCase{R"(C:\x:y;"C:\ff;bin";C:\z)",
                   Windows,
                   "ffmpeg.exe",
                   {R"(C:\ff;bin\ffmpeg.exe)", R"(C:\z\ffmpeg.exe)"},
                   {R"(C:\x:y\ffmpeg.exe)", R"(C:\ff;bin\ffmpeg.exe)"},
                   R"(C:\ff;bin\ffmpeg.exe)"}),
    [](const auto& Info) { return marlovent::testing::ParamName(Info.index, Info.param.Path); });

}  // namespace
}  // namespace marlovent::platform
