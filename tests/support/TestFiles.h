// Small helpers for tests that work on real files in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const { return names(m_path); }
    static std::vector<std::string> names(const std::filesystem::path& folder);

private:
    std::filesystem::path m_path;
};

// Bytes that differ from position to position, so a misplaced byte shows.
std::string PatternBytes(int64_t count, uint32_t seed = 1);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

#include <gtest/gtest.h>

// Compares binary contents and, on a mismatch, reports the sizes and the first differing
// offset instead of the bytes.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
