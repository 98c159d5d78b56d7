// Windows opens a path of MAX_PATH (260) characters or more only in its extended form,
// \\?\C:\... or \\?\UNC\server\share\..., which the system takes exactly as it stands: the path
// handed in must be full already, with "\" alone and no "." or ".." parts (what
// GetFullPathNameW makes of any path). Folders are refused 12 characters sooner, to leave room
// for a short name, so the extended form is used from there on. Shorter paths stay as they
// are. A template over the character type, so the rule runs in the Linux tests too.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kLongestPlainWindowsPath = 247;

template <class Char>
std::basic_string<Char> ExtendedLengthPath(const std::basic_string<Char>& full)
{
    const auto is = [&full](size_t at, char c) { return at < full.size() && full[at] == Char(c); };
    if (full.size() <= kLongestPlainWindowsPath)
        return full;
    // Extended or a device already.
    if (is(0, '\\') && is(1, '\\') && (is(2, '?') || is(2, '.')) && is(3, '\\'))
        return full;
    const auto text = [](const char* ascii) {
        std::basic_string<Char> result;
        for (; *ascii; ++ascii)
            result += Char(*ascii);
        return result;
    };
    const Char drive = full[0];
    const bool letter = (drive >= Char('A') && drive <= Char('Z')) || (drive >= Char('a') && drive <= Char('z'));
    if (letter && is(1, ':') && is(2, '\\'))
        return text("\\\\?\\") + full;
    // \\server\share\...: the server's name follows the two separators.
    if (is(0, '\\') && is(1, '\\') && !is(2, '\\'))
        return text("\\\\?\\UNC\\") + full.substr(2);
    // Anything else (a path the system could not make full) goes as it came.
    return full;
}
