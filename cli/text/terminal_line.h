#pragma once
// Lines that a terminal redraws in place must never wrap: a wrapped line
// leaves its first row behind at each redraw (the scrollback fills with
// copies) and puts a block of lines drawn from "N lines up" out of step. The
// terminal's width is asked of the system at each draw (cli/os/terminal_columns.h).

#include <cstddef>
#include <string>
#include <string_view>

// The columns a redrawn line may take on a terminal `columns` wide: one less,
// so that the cursor never stands past the last column (where some terminals
// wrap at once). A width of 0 (unknown) counts as 80.
size_t LineRoom(int columns);

// The columns `text` takes: one per UTF-8 sequence (the names in these lines
// are made valid UTF-8 without control characters by PrintableName).
size_t DisplayColumns(std::string_view text);

// `text` cut to at most `room` columns, never inside a UTF-8 sequence.
std::string CutToColumns(std::string_view text, size_t room);

// `head` followed by `tail` in at most `room` columns. What does not fit is
// taken from the head, at a space, so that the tail (the news of the moment)
// stays whole; a tail that cannot fit with any of the head is cut with it.
std::string FitHeadAndTail(std::string_view head, std::string_view tail, size_t room);
