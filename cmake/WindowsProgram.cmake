# What every program for 64-bit Windows takes, read at the top of its sub-build (cli/win,
# stub/win; see WindowsBuild.cmake): C++20, a release build unless one is asked for, the tree's
# folders and the engine's source lists (engine/Sources.cmake).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

get_filename_component(TALVO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ENGINE_DIR ${TALVO_SOURCE_DIR}/engine)
# The engine's messages are rendered through the Qt-free text table.
set(STRINGS_DIR ${TALVO_SOURCE_DIR}/resources/strings)
include(${ENGINE_DIR}/Sources.cmake)

# talvo_windows_program(<target> <engine sources>...)
#
# Adds to the program <target> the engine's sources named as engine/Sources.cmake names them
# and the text table of the messages, and builds it as every program for Windows is built: for
# Windows 7 and later with the UTF-16 API, and linked statically and without symbols, so that
# it needs no DLL but the system's.
function(talvo_windows_program target)
  set(engine_sources ${ARGN})
  list(TRANSFORM engine_sources PREPEND ${ENGINE_DIR}/)
  target_sources(${target} PRIVATE ${engine_sources} ${STRINGS_DIR}/MessageTable.cpp)
  target_include_directories(${target} PRIVATE ${ENGINE_DIR} ${STRINGS_DIR})
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
    _WIN32_WINNT=0x0601 NOMINMAX TALVO_VERSION="${TALVO_VERSION}")
  # -Wrestrict: GCC 12 warns falsely inside libstdc++'s string concatenation.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-restrict -municode)
  target_link_options(${target} PRIVATE -municode -static -static-libgcc -static-libstdc++ -s)
  if(TALVO_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TALVO_OUTPUT_DIR})
  endif()
endfunction()
