# The programs for 64-bit Windows (cli/win, stub/win) are sub-builds of the main build, each
# cross-compiled with mingw-w64 through mingw-w64-x86_64.cmake beside this file.
#
# talvo_add_windows_build(<target> PROGRAM <file> VARIABLE <variable> WHAT <what>
#                         [MINGW_SUFFIX <suffix>])
#
# Adds <target>, the sub-build in win/ beside the calling CMakeLists.txt, which leaves <file> in
# the build's bin/, and sets the cache variable <variable> to that file. Without the compiler
# x86_64-w64-mingw32-g++<suffix> the variable is empty and the build says that <what> and its
# tests are skipped.
function(talvo_add_windows_build target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;VARIABLE;WHAT;MINGW_SUFFIX" "")
  set(compiler x86_64-w64-mingw32-g++${arg_MINGW_SUFFIX})
  # The compiler's cache variable: TALVO_MINGW_CXX, or TALVO_MINGW_POSIX_CXX for -posix.
  string(TOUPPER "TALVO_MINGW${arg_MINGW_SUFFIX}_CXX" compiler_variable)
  string(REPLACE "-" "_" compiler_variable ${compiler_variable})
  find_program(${compiler_variable} ${compiler})
  if(NOT ${compiler_variable})
    set(${arg_VARIABLE} "" CACHE INTERNAL "${arg_WHAT}")
    message(STATUS "${compiler} not found: ${arg_WHAT} ${arg_PROGRAM} and its tests are skipped "
                   "(Debian package g++-mingw-w64-x86-64${arg_MINGW_SUFFIX})")
    return()
  endif()

  include(ExternalProject)
  set(${arg_VARIABLE} ${CMAKE_BINARY_DIR}/bin/${arg_PROGRAM} CACHE INTERNAL "${arg_WHAT}")
  ExternalProject_Add(${target}
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/win
    BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/win
    # Run again when an argument changes, the sub-build starts from an empty cache: an existing
    # one would keep the compilers of the toolchain file it was first made with.
    CMAKE_ARGS
      --fresh
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-w64-x86_64.cmake
      -DTALVO_MINGW_SUFFIX=${arg_MINGW_SUFFIX}
      -DCMAKE_BUILD_TYPE=Release
      -DTALVO_OUTPUT_DIR=${CMAKE_BINARY_DIR}/bin
      -DTALVO_VERSION=${PROJECT_VERSION}
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${${arg_VARIABLE}})
endfunction()
