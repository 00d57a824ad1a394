#pragma once
// Starting the child plcburn of one port (several ports at once, Linux): a
// session of its own, its terminal (or /dev/null) on standard input, the
// events pipe on standard output, /dev/null on standard error, and bound to
// its parent: when the parent dies the child gets SIGHUP, which stops its
// run at the next exchange and leaves its transcript.

#include <sys/types.h>

#include <vector>

// `terminal` is the slave of the child's own terminal, or -1; `events` the
// write end of its events pipe. The caller keeps and closes both. Every other
// descriptor of the parent is expected to be close-on-exec. Returns the
// child's pid, or -1 with errno set when no process could be made.
pid_t StartPortChild(const char* program, const std::vector<char*>& argv, int terminal, int events);
