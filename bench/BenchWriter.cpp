// The runner benchmark's writer: writes LINES lines of LENGTH bytes each (LENGTH - 1
// letters and LF) to standard output in writes of exactly WRITE bytes (the last one may be
// shorter), as a child writing through a buffered stream of that size does: the writes cut
// lines anywhere.
//   marlovent_benchwriter WRITE LINES LENGTH
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WriteAll(const char* Data, std::size_t Count) {
  while (Count > 0) {
    const ssize_t Written = ::write(1, Data, Count);
    if (Written < 0) std::_Exit(99);
    Data += Written;
    Count -= static_cast<std::size_t>(Written);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 4) {
    std::fprintf(stderr, "usage: %s WRITE LINES LENGTH\n", Argv[0]);
    return 98;
  }
  const long Write = std::atol(Argv[1]);
  const long Lines = std::atol(Argv[2]);
  const long Length = std::atol(Argv[3]);
  if (Write < 1 || Lines < 0 || Length < 1) {
    std::fprintf(stderr, "WRITE and LENGTH must be positive, LINES not negative\n");
    return 98;
  }
  // The output repeats every LENGTH bytes, so the write at any offset is a slice of this
  // pattern starting at the offset modulo LENGTH.
  std::string Line(static_cast<std::size_t>(Length - 1), 'a');
  Line.push_back('\n');
  std::string Pattern;
  while (Pattern.size() < static_cast<std::size_t>(Write + Length)) Pattern += Line;
  const long Total = Lines * Length;
  for (long Done = 0; Done < Total;) {
    const long Now = std::min(Write, Total - Done);
    WriteAll(Pattern.data() + Done % Length, static_cast<std::size_t>(Now));
    Done += Now;
  }
  return 0;
}
