// Writes block sets with the engine, for tests that read them back.
#pragma once

#include "Engine.h"

#include <string>

enum class SetKind { Default, DOS, Version10, WinSplit, SelfUniting };

// The first-block extension of a kind.
const char* FirstBlockExt(SetKind kind);

// Splits source into folder; returns the path a unite starts from (the first block, or the
// information file of a WinSplit set). stub is the stub program's path for a self-uniting set;
// checksums adds the .crc and .sfv files.
std::string MakeSet(SetKind kind, const std::string& source, const std::string& folder, int64_t blockSize,
                    const std::string& comment = {}, const std::string& stub = {}, bool checksums = false);
