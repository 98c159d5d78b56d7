# Cross-compiling for 64-bit Windows with Debian's mingw-w64: its compilers as the system names
# them (g++-mingw-w64-x86-64), or with TALVO_MINGW_SUFFIX=-posix those of its POSIX threads
# variant (g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The compiler checks' projects read this file again, with the suffix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVO_MINGW_SUFFIX)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc${TALVO_MINGW_SUFFIX})
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++${TALVO_MINGW_SUFFIX})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
