#pragma once
// The size of the terminal a stream writes to, asked of the system at each
// draw, since a window can be resized at any time; one implementation per
// platform (terminal_columns_posix.cpp, terminal_columns_win32.cpp).

#include <cstdio>

// The columns of the terminal that `stream` writes to; 0 when the system
// cannot tell (not a terminal, or a terminal that reports no size).
int TerminalColumns(std::FILE* stream);
// Its rows, as the window shows them; 0 when the system cannot tell.
int TerminalRows(std::FILE* stream);
