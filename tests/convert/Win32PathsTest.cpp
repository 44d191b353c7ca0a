// The Windows path rules of the conversion: the output name after the last "\", "/" or
// ":", the folder chain with drive and network-share roots, and folders made level by
// level with names in any script, and a tool found in a folder that PATH names in quotes.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "convert/DirChain.h"
#include "convert/EncoderCommand.h"
#include "convert/Tools.h"
#include "platform/FileSystem.h"

namespace marlovent {
namespace {

// Name only labels the generated test; Source and Output are the checked pair.
struct NameCase {
  const char* Name;
  std::string Source;
  std::string Output;
};

class Win32OutputNameTest : public ::testing::TestWithParam<NameCase> {};

// The name starts after the last "\", "/" or ":", so "D:clip.rm" keeps "clip". Only its last
// extension becomes ".3GP".
TEST_P(Win32OutputNameTest, IsThePartAfterTheLastSeparatorOrColon) {
  EXPECT_EQ(OutputFileName(GetParam().Source), GetParam().Output);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32OutputNameTest,
                         ::testing::Values(NameCase{"Backslashes", R"(C:\v\clip.rmvb)", "clip.3GP"},
                                           NameCase{"Slashes", "C:/v/clip.rm", "clip.3GP"},
                                           NameCase{"Mixed", R"(C:\v/w\clip.x.rm)", "clip.x.3GP"},
                                           NameCase{"DriveOnly", "D:clip.rm", "clip.3GP"},
                                           NameCase{"Unc", R"(\\server\share\a b.rm)", "a b.3GP"},
                                           NameCase{"Cjk", R"(D:\视频\新 建\片段.rmvb)",
                                                    "片段.3GP"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using Levels = std::vector<std::string>;

struct ChainCase {
  const char* Name;
  std::string Path;
  Levels Chain;
};

class Win32DirChainTest : public ::testing::TestWithParam<ChainCase> {};

// DirChain lists every prefix ending before a separator, then the full path as written. A drive
// "C:" or a share "\\server\share" stays one first level and is never split further, and mixed
// separators are kept as given.
TEST_P(Win32DirChainTest, KeepsTheRootAsOneLevel) {
  EXPECT_EQ(DirChain(GetParam().Path), GetParam().Chain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32DirChainTest,
    ::testing::Values(
        ChainCase{"Drive",
                  R"(D:\out\a\b\)",
                  {"D:", R"(D:\out)", R"(D:\out\a)", R"(D:\out\a\b)", R"(D:\out\a\b\)"}},
        ChainCase{"DriveRoot", R"(C:\)", {"C:", R"(C:\)"}},
        ChainCase{"Mixed", R"(D:/out\a/)", {"D:", "D:/out", R"(D:/out\a)", R"(D:/out\a/)"}},
        ChainCase{"Unc",
                  R"(\\server\share\x\y)",
                  {R"(\\server\share)", R"(\\server\share\x)", R"(\\server\share\x\y)"}},
        ChainCase{"UncShare", R"(\\server\share\)", {R"(\\server\share)", R"(\\server\share\)"}},
        ChainCase{"Cjk",
                  R"(E:\视频\新 建\)",
                  {"E:", R"(E:\视频)", R"(E:\视频\新 建)", R"(E:\视频\新 建\)"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// GetTempPathW fills a MAX_PATH+1 buffer; the path is converted to UTF-8 so it can be joined with
// the CJK names below.
std::string TempFolder() {
  wchar_t Path[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, Path);
  return std::filesystem::path(Path).u8string().c_str() == nullptr
             ? std::string()
             : reinterpret_cast<const char*>(std::filesystem::path(Path).u8string().c_str());
}

TEST(Win32DirChain, MissingLevelsWithCjkNamesAreCreatedAndAFileInTheWayFails) {
  // GetTempPathW's result ends in a backslash, so the name follows directly; the process id keeps
  // parallel runs apart.
  const std::string Root =
      TempFolder() + "marlovent-chain-" + std::to_string(::GetCurrentProcessId());
  const std::string Path = Root + "\\视频\\新 建/two\\";
  std::vector<std::string> Shown;
  // The callback only collects messages; a run that creates every level should report none.
  CreateDirChain(Path, [&](const std::string& Message) { Shown.push_back(Message); });
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(platform::DirectoryExists(Root + "\\视频\\新 建\\two"));

  // A plain file where a level should be.
  ::CloseHandle(::CreateFileW(std::filesystem::u8path(Root + "\\file").c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr));
  // A failing level must both report through the callback and throw EInOutError, whose text starts
  // with "I/O error <code>: ".
  try {
    CreateDirChain(Root + "\\file\\sub\\",
                   [&](const std::string& Message) { Shown.push_back(Message); });
    ADD_FAILURE() << "no failure";
  } catch (const platform::EInOutError& Error) {
    EXPECT_NE(Error.ErrorCode(), 0);
    EXPECT_EQ(
        std::string(Error.what()).rfind("I/O error " + std::to_string(Error.ErrorCode()) + ": ", 0),
        0U)
        << Error.what();
  }
  // Exactly one message is shown, and it names the whole requested path, not the level that
  // failed.
  EXPECT_EQ(Shown, std::vector<std::string>{DirChainFailureMessage(Root + "\\file\\sub\\")});
  std::error_code Ignored;
  // The error_code overload keeps cleanup from throwing when something is still open or missing.
  std::filesystem::remove_all(std::filesystem::u8path(Root), Ignored);
}

// PATH gets an empty entry, a quoted folder that does not exist, a quoted folder with a blank
// holding ffmpeg.exe, and a plain one. AppDir has no encoder, so finding it proves the quotes are
// stripped and the search goes on past missing folders.
TEST(Win32ToolLookup, AFolderThatPathNamesInQuotesAndWithABlankIsSearched) {
  const std::string Root =
      TempFolder() + "marlovent-path-" + std::to_string(::GetCurrentProcessId());
  const std::string AppDir = Root + "\\program\\", Bin = Root + "\\ff bin";
  std::filesystem::create_directories(std::filesystem::u8path(AppDir));
  std::filesystem::create_directories(std::filesystem::u8path(Bin));
  ::CloseHandle(::CreateFileW(std::filesystem::u8path(Bin + "\\ffmpeg.exe").c_str(), GENERIC_WRITE,
                              0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const wchar_t* const Old = ::_wgetenv(L"PATH");
  // A PATH that is not set is saved as empty, and that empty value is put back afterwards.
  const std::wstring Saved = Old ? Old : L"";
  const std::string Path = ";\"" + Root + "\\nowhere\";\"" + Bin + "\";C:\\windows";
  ::_wputenv_s(L"PATH", std::filesystem::u8path(Path).c_str());

  // The checks below are EXPECT, not ASSERT, so a failure still reaches the PATH restore and the
  // cleanup.
  const TEncoderTool Encoder = FindEncoder(AppDir);
  // An empty Missing text means the encoder was found.
  EXPECT_EQ(Encoder.Missing, "");
  EXPECT_EQ(Encoder.Path, Bin + "\\ffmpeg.exe");

  ::_wputenv_s(L"PATH", Saved.c_str());
  std::error_code Ignored;
  std::filesystem::remove_all(std::filesystem::u8path(Root), Ignored);
}

}  // namespace
}  // namespace marlovent
