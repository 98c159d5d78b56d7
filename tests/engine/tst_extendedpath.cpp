#include "ExtendedPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-16 as Windows has it; the rule counts its units.
std::u16string units(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A path of exactly `length` units that starts with `start`.
std::u16string pathOf(const std::string& start, size_t length)
{
    return units(start + std::string(length - start.size(), 'a'));
}

TEST(ExtendedPath, LongFullPathsTakeTheExtendedForm)
{
    const size_t plain = kLongestPlainWindowsPath;
    ASSERT_EQ(plain, 247u);
    struct Case {
        std::string start;
        size_t length;
        std::string prefix; // empty: the path is kept as it is
        size_t cut; // how many units of the path the prefix replaces
    };
    const Case cases[] = {
        { "C:\\data\\", plain, "", 0 },
        { "C:\\data\\", plain + 1, "\\\\?\\", 0 },
        { "z:\\", 300, "\\\\?\\", 0 },
        { "\\\\server\\share\\", plain, "", 0 },
        { "\\\\server\\share\\", plain + 1, "\\\\?\\UNC\\", 2 },
        // Already extended, or a device: as they are.
        { "\\\\?\\C:\\", 300, "", 0 },
        { "\\\\?\\UNC\\server\\share\\", 300, "", 0 },
        { "\\\\.\\pipe\\", 300, "", 0 },
        // Not full: the system could not have made it so; nothing to add.
        { "data\\", 300, "", 0 },
        { "\\data\\", 300, "", 0 },
        { "C:data\\", 300, "", 0 },
        { "1:\\", 300, "", 0 },
        { "\\\\\\", 300, "", 0 },
    };
    for (const Case& c : cases) {
        const std::u16string full = pathOf(c.start, c.length);
        const std::u16string expected = c.prefix.empty() ? full : units(c.prefix) + full.substr(c.cut);
        EXPECT_EQ(ExtendedLengthPath(full), expected) << c.start << " of " << c.length;
    }
}

} // namespace
