# The engine's sources, named once for every build of it: the programs' here, and the sub-builds
# of the programs for Windows (cmake/WindowsProgram.cmake), which compile them with mingw-w64.
#
# The core inspects and unites a set as its blocks stand; every program has it, the stubs
# nothing more. The rest splits, checks against checksum files, verifies, and writes and reads
# recovery data.
set(TALVO_ENGINE_CORE_SOURCES
  BlockFormat.cpp
  ChecksumFiles.cpp
  Engine.cpp
  FileError.cpp
  PeImage.cpp
  SplitHlp.cpp
  TemporaryFiles.cpp
)
set(TALVO_ENGINE_POSIX_SOURCES FileLayer.cpp)
# On Windows the file layer reads the program of a self-uniting set for Linux through the ELF
# reader, which the Linux build has as a library of its own.
set(TALVO_ENGINE_WINDOWS_SOURCES FileLayerWin.cpp ElfImage.cpp)
set(TALVO_ENGINE_WHOLE_SOURCES
  Checksum.cpp
  EngineChecks.cpp
  EngineRecovery.cpp
  EngineSplit.cpp
  Md5.cpp
  Md5Lanes.cpp
  Par2Format.cpp
  Recovery.cpp
)
