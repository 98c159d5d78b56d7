// The project's own addresses and version, kept in one place: the batch files, the About box
// and the command line show them.
#pragma once

// The build's version, from the CMake project.
inline constexpr const char* kProjectVersion = TALVO_VERSION;

inline constexpr const char* kProjectHomePage = "https://talvosplit.example.org/";
// Where the releases are published; the About box lists it after the home page.
inline constexpr const char* kProjectDownloadPage = "https://downloads.talvosplit.example.org/";
inline constexpr const char* kProjectSupportAddress = "support@talvosplit.example.org";
