#pragma once
// What plcburn needs of its process and its standard streams that each
// operating system gives in its own way; one implementation per platform
// (process_env_posix.cpp, process_env_win32.cpp).

#include <cstdio>
#include <string>

// True when the stream is an interactive terminal (a Windows console).
bool StreamIsTerminal(std::FILE* stream);

// A write to a pipe nobody reads must fail, not end the process.
void IgnoreBrokenPipes();

// The running program's own file, to start it again for each port.
std::string SelfPath();

// "2026-12-12 17:40:00 +0000", for the transcript's header.
std::string LocalTimeNow();

// The reason the last failed system call left (errno, or GetLastError()).
int LastOsError();

// That reason as the system words it.
std::string OsErrorText(int error);

// Set for its children by a plcburn that updates several ports and relays the
// person's Enter to them through a pipe (Windows has no terminal to give them).
inline constexpr char kAnswerFromParent[] = "PLCBURN_ANSWER_FROM_PARENT";

// True when a person can answer a prompt on standard input: a terminal, or
// (on Windows) the parent's relay.
bool StdinAnswersPrompts();
