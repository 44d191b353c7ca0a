// The terminal a program's text answers go to.
//
// A Windows window program has no console of its own: started from a command prompt, what it
// writes to standard output and standard error would go nowhere. Before it answers (--help,
// --version, a wrong option), it joins the console of the prompt that started it, when there is
// one and its standard handles lead nowhere else (a redirection keeps its file). POSIX programs
// write to their terminal as they are. Call on the main thread before writing.
#pragma once

namespace marlovent::platform {

void AnswerOnParentConsole();

}  // namespace marlovent::platform
