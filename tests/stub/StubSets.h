// Self-uniting sets for the stub's tests, written by the full engine with the built stub.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::string kStub = TALVOSTUB_PATH;

// Splits source into folder as a self-uniting set with the built stub; gives the first block.
std::string makeSet(const std::string& source, const std::string& folder, int64_t blockSize,
                    const std::string& comment = {})
{
    std::filesystem::create_directories(folder);
    auto quote = [](const std::string& text) {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    const std::string command = quote(MAKE_STUB_SET_PATH) + " " + quote(source) + " " + quote(folder) + " "
        + std::to_string(blockSize) + " " + quote(kStub) + " " + quote(comment);
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    if (!pipe || ::pclose(pipe) != 0)
        ADD_FAILURE() << "make_stub_set failed for " << source;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

int64_t stubLength()
{
    return int64_t(std::filesystem::file_size(kStub));
}

// The bytes ahead of the data in a self-uniting first block.
int64_t headerLength(const std::string& ext, const std::string& comment)
{
    return stubLength() + 34 + int64_t(ext.size() + comment.size());
}

} // namespace
