#pragma once
// Opening a file plcburn writes (the transcript) so that it can never harm
// what the user owns: only a new file, or a regular file at that path (a
// previous transcript), is written. The image itself (through any path or
// link), a FIFO, a device (the PLC's port, a disk) or any other file that is
// not regular is refused, and nothing is opened that could block or reach a
// device. One implementation per platform (output_file_posix.cpp,
// output_file_win32.cpp).

#include <cstdio>
#include <string>

// `option` names the path in a refusal ("--transcript"); `imagePath` is the
// --image file, or empty for the built-in image. Null with `error` set to the
// reason when refused or not writable.
std::FILE* OpenOutputFile(const char* option, const std::string& path, const std::string& imagePath,
                          std::string& error);
