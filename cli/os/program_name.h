#pragma once
// The program's own name, for the help and the hints that tell the person what
// to type: "plcburn" on Linux, "plcburn-cli" on Windows (cli/CMakeLists.txt).

#ifndef PLCBURN_PROGRAM
#define PLCBURN_PROGRAM "plcburn"
#endif

inline constexpr char kProgramName[] = PLCBURN_PROGRAM;
