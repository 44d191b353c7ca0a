// The line splitter on its own: what a sink receives for given reads, without a process.
#include "runner/LineSplitter.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace marlovent {
namespace {

// Records every call as one string: "end", "add TEXT", "entire TEXT" or "beginning TEXT".
// Asks for the stop once it has recorded StopAfter (when set).
struct TRecordingSink {
  // Holds every call in the order it came; the tests compare this whole list against their
  // expected one, so an extra, missing or reordered call fails.
  std::vector<std::string> Events;
  // Each recorded event carries a prefix such as "end" or "add ", so it is never empty; an empty
  // StopAfter therefore never matches and the sink never asks to stop.
  std::string StopAfter;
  std::string ThrowOnAdd;  // AddLine of this text throws
  // Set by Record and never cleared, so once the stop is asked for it stays asked for the rest of
  // the run.
  bool Stop = false;

  bool Stopping() const { return Stop; }
  // Always true: this sink never declines deliveries.
  bool WantsDeliveries() const { return true; }
  void LineEnded() { Record("end"); }
  // Throws before Record runs, so the line that throws leaves no "add" event; the exception test
  // below relies on this to see where the splitter stopped.
  void AddLine(std::string_view Line) {
    // The empty check keeps a sink with no ThrowOnAdd set from throwing on an empty line.
    if (!ThrowOnAdd.empty() && Line == ThrowOnAdd) throw std::runtime_error("full");
    Record("add " + std::string(Line));
  }
  // otEntireLine is recorded as "entire", and every other type as "beginning".
  void Deliver(const std::string& Text, TOutputType Type) {
    Record((Type == TOutputType::otEntireLine ? "entire " : "beginning ") + Text);
  }
  // The event is stored before it is compared with StopAfter, so the event that asks for the stop
  // still shows in Events.
  void Record(const std::string& Event) {
    Events.push_back(Event);
    if (Event == StopAfter) Stop = true;
  }
};

// Fails the build if the recording sink stops meeting the LineSink requirements the splitter is
// written against.
static_assert(LineSink<TRecordingSink>);

// Builds a fresh splitter over the caller's sink, feeds each read in order, then calls Finish
// once, so leftover text is always flushed. The sink is passed in so a caller can set StopAfter
// first.
std::vector<std::string> Split(const std::vector<std::string>& Reads, TRecordingSink& Sink) {
  TLineSplitter Splitter(Sink);
  for (const auto& Read : Reads) Splitter.Feed(Read.data(), Read.size());
  Splitter.Finish();
  return Sink.Events;
}

struct TSplitCase {
  const char* Name;
  std::vector<std::string> Reads;
  std::vector<std::string> Events;
};

// Makes gtest print only the case name instead of dumping the raw bytes of the reads.
void PrintTo(const TSplitCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class LineSplitterTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(LineSplitterTest, HandsOnLinesInOrder) {
  TRecordingSink Sink;
  EXPECT_EQ(Split(GetParam().Reads, Sink), GetParam().Events);
}

using namespace std::string_literals;

// A complete line gives "end", then "add", then "entire". Text left at Finish gives "add" and
// "entire" with no "end". The s literals keep embedded NULs. For example "ab", "cd", "e\nf" gives
// beginning ab, beginning abcd, then end/add/entire abcde, beginning f, and add/entire f at
// Finish.
INSTANTIATE_TEST_SUITE_P(
    Table, LineSplitterTest,
    ::testing::Values(TSplitCase{"LfCrAndCrLf",
                                 {"a\nb\rc\r\n"},
                                 {"end", "add a", "entire a", "end", "add b", "entire b", "end",
                                  "add c", "entire c"}},
                      TSplitCase{"CrLfAcrossReadsIsTwoLineEnds",
                                 {"x\r", "\ny\n"},
                                 {"end", "add x", "entire x", "end", "add ", "entire ", "end",
                                  "add y", "entire y"}},
                      TSplitCase{"NulBetweenCrAndLfKeepsThemApart",
                                 {"a\r\0\nb\n"s},
                                 {"end", "add a", "entire a", "end", "add ", "entire ", "end",
                                  "add b", "entire b"}},
                      TSplitCase{"UnfinishedLineGrowsAcrossReadsAndEndsAtFinish",
                                 {"ab", "cd", "e\nf"},
                                 {"beginning ab", "beginning abcd", "end", "add abcde",
                                  "entire abcde", "beginning f", "add f", "entire f"}},
                      TSplitCase{"OnlyNulsGiveNothing", {"\0\0"s, "\0"s}, {}},
                      TSplitCase{"EmptyReadGivesNothing",
                                 {"ab", "", "c"},
                                 {"beginning ab", "beginning abc", "add abc", "entire abc"}},
                      TSplitCase{"HighBytesUnchangedInLongLines",
                                 {"\xff\x80\xe8\xbd\xac" + std::string(40, 'q') + "\n"},
                                 {"end", "add \xff\x80\xe8\xbd\xac" + std::string(40, 'q'),
                                  "entire \xff\x80\xe8\xbd\xac" + std::string(40, 'q')}}),
    [](const ::testing::TestParamInfo<TSplitCase>& Info) { return std::string(Info.param.Name); });

struct TStopCase {
  const char* Name;
  std::vector<std::string> Reads;
  std::string StopAfter;
  std::vector<std::string> Events;
};

void PrintTo(const TStopCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class LineSplitterStopTest : public ::testing::TestWithParam<TStopCase> {};

// After the stop the rest of each read is dropped, but the line that was unfinished is kept and
// comes out at Finish.
TEST_P(LineSplitterStopTest, DropsTheRestOfEachReadButKeepsTheUnfinishedLine) {
  TRecordingSink Sink;
  Sink.StopAfter = GetParam().StopAfter;
  EXPECT_EQ(Split(GetParam().Reads, Sink), GetParam().Events);
}

// In the second case, "more\n" is not appended after the stop: the read only repeats "beginning
// keep", and Finish then hands on "keep".
INSTANTIATE_TEST_SUITE_P(
    Table, LineSplitterStopTest,
    ::testing::Values(TStopCase{"AfterACompleteLine",
                                {"a\nb\nc", "d\n"},
                                "entire a",
                                {"end", "add a", "entire a"}},
                      TStopCase{"OnAnUnfinishedLineLaterReadsRepeatIt",
                                {"keep", "more\n"},
                                "beginning keep",
                                {"beginning keep", "beginning keep", "add keep", "entire keep"}}),
    [](const ::testing::TestParamInfo<TStopCase>& Info) { return std::string(Info.param.Name); });

// The second Finish must add nothing, and "two\n" must start a new line rather than join "one".
TEST(LineSplitter, FinishLeavesItEmptyForTheNextOutput) {
  TRecordingSink Sink;
  TLineSplitter Splitter(Sink);
  Splitter.Feed("one", 3);
  Splitter.Finish();
  Splitter.Finish();
  Splitter.Feed("two\n", 4);
  EXPECT_EQ(Sink.Events, (std::vector<std::string>{"beginning one", "add one", "entire one", "end",
                                                   "add two", "entire two"}));
  // A read that ends on a line end leaves no unfinished text.
  EXPECT_EQ(Splitter.Unfinished(), "");
}

TEST(LineSplitter, AnExceptionFromTheSinkKeepsTheLineUnfinished) {
  TRecordingSink Sink;
  Sink.ThrowOnAdd = "b";
  TLineSplitter Splitter(Sink);
  // The reads give end/add/entire a, then end, and then AddLine("b") throws, so "c" is never
  // reached.
  EXPECT_THROW(Splitter.Feed("a\nb\nc\n", 6), std::runtime_error);
  // The throwing line stays unfinished rather than being lost or half handed on.
  EXPECT_EQ(Splitter.Unfinished(), "b");
  EXPECT_EQ(Sink.Events, (std::vector<std::string>{"end", "add a", "entire a", "end"}));
}

// The rules byte by byte, as the simplest reading of them; the splitter must agree with it
// for any bytes cut into any reads.
std::vector<std::string> ReferenceEvents(const std::vector<std::string>& Reads) {
  std::vector<std::string> Events;
  std::string Current;
  const auto EndLine = [&] {
    // Same order as the splitter: "end", then "add", then "entire".
    Events.insert(Events.end(), {"end", "add " + Current, "entire " + Current});
    Current.clear();
  };
  for (const auto& Read : Reads) {
    for (std::size_t I = 0; I < Read.size(); ++I) {
      const char C = Read[I];
      // NULs are skipped everywhere, so CR NUL LF is two line ends: the CR does not see an LF
      // right after it.
      if (C == '\0') continue;
      if (C == '\n') {
        EndLine();
      } else if (C == '\r') {
        // CR LF merges only within one read. A CR at the end of a read cannot see the next read's
        // LF, so that LF ends a second, empty line.
        if (I + 1 < Read.size() && Read[I + 1] == '\n') ++I;
        EndLine();
      } else {
        Current.push_back(C);
      }
    }
    // One "beginning" after each non-empty read that leaves text pending; an empty read adds
    // nothing.
    if (!Read.empty() && !Current.empty()) Events.push_back("beginning " + Current);
  }
  // Finish flushes pending text without an "end".
  if (!Current.empty()) Events.insert(Events.end(), {"add " + Current, "entire " + Current});
  return Events;
}

// The splitter looks at a read 64 bytes at a time: a CR LF pair, a NUL or a line end on
// either side of such an edge, and lines longer than 64 bytes, must come out as the rules say.
TEST(LineSplitter, AgreesWithTheByteByByteRulesAcrossItsWindowEdges) {
  using namespace std::string_literals;
  // Offsets 0 to 199 slide the marks past three 64-byte edges. For example, offset 63 with "\r\n"
  // puts the CR at byte 63 and the LF at byte 64.
  for (const std::string& Marks : {"\r\n"s, "\r"s, "\n\r"s, "\0\n"s, "\r\0\n"s, "x\0y"s}) {
    for (std::size_t Offset = 0; Offset < 200; ++Offset) {
      std::string Read(Offset, 'a');
      // 130 b's make a line that spans more than two windows, and Offset % 67 c's leave an
      // unfinished line. The second read repeats Marks, so marks also land at the start and end of
      // a read.
      Read += Marks + std::string(130, 'b') + "\n" + std::string(Offset % 67, 'c');
      const std::vector<std::string> Reads{Read, Marks};
      TRecordingSink Sink;
      ASSERT_EQ(Split(Reads, Sink), ReferenceEvents(Reads)) << "offset " << Offset;
    }
  }
}

TEST(LineSplitter, AgreesWithTheByteByByteRulesOnRandomReads) {
  // A fixed seed makes any failing round repeat exactly.
  std::mt19937 Random(20240611);
  const char Alphabet[] = {'a', 'b', '\0', '\r', '\n', '\xff'};
  std::uniform_int_distribution<int> Pick(0, 5);
  // 'a' is chosen 70% of the time, plus a sixth of the rest from Alphabet, so about 75%.
  std::uniform_int_distribution<int> Plain(0, 9);  // mostly ordinary bytes, so lines grow long
  // Reads are 0 to 70 bytes long, so empty reads and reads just past one window both occur.
  std::uniform_int_distribution<int> Size(0, 70);
  for (int Round = 0; Round < 2000; ++Round) {
    // Each round uses 1 to 5 reads, cycling with the round number.
    std::vector<std::string> Reads(1 + Round % 5);
    for (auto& Read : Reads) {
      const int Length = Size(Random);
      for (int I = 0; I < Length; ++I)
        Read.push_back(Plain(Random) < 7 ? 'a' : Alphabet[Pick(Random)]);
    }
    TRecordingSink Sink;
    ASSERT_EQ(Split(Reads, Sink), ReferenceEvents(Reads)) << "round " << Round;
  }
}

}  // namespace
}  // namespace marlovent
