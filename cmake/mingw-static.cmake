# Shared by both MinGW toolchains: link the C and C++ runtimes and winpthread
# statically, so the programs import only Windows system DLLs and run on a
# bare Windows (and under Wine) without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under Wine (wine32 for i686, wine64 for x86_64) in a private
# prefix inside the build directory.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
