// The project's own addresses, kept in one place: the batch files and the About box show them.
#pragma once

inline constexpr const char* kProjectHomePage = "https://talvosplit.example.org/";
// Where the releases are published; the About box lists it after the home page.
inline constexpr const char* kProjectDownloadPage = "https://downloads.talvosplit.example.org/";
inline constexpr const char* kProjectSupportAddress = "support@talvosplit.example.org";
