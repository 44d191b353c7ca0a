// TFileInfo: one source file waiting in the queue, and the queue itself.
//
// The queue (TFileList) owns its records: a record goes when it leaves the queue. The
// main window owns the queue. Interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marlovent {

struct TFileInfo {
  std::int32_t Duration = 0;  // whole seconds; 0 when no length was found
  std::string Status;         // the text of the list's second column
  std::string FileName;       // the source's full path
  std::string FailReason;     // why its last conversion failed; empty when it did not
  // The file its last conversion wrote, when a result of the same batch had its usual
  // name; empty otherwise.
  std::string WrittenTo;
  // How long its last conversion took; empty before it has run.
  std::optional<std::chrono::seconds> Took;
  // Its last conversion's encoder command line and the last lines the encoder wrote, kept in
  // memory only; empty before it has run in this session.
  std::string EncoderLog;
};

using TFileList = std::vector<std::unique_ptr<TFileInfo>>;

// The statuses an entry shows.
inline constexpr const char* StatusReady = "准备就绪";
inline constexpr const char* StatusDone = "完成";
inline constexpr const char* StatusFailed = "失败";
inline constexpr const char* StatusStopped = "已停止";
inline constexpr const char* StatusSkipped = "已跳过";
inline constexpr const char* StatusConverting = "转换中";

}  // namespace marlovent
