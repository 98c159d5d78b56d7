// The project's own addresses, kept in one place: the batch files and the About box show them.
#pragma once

inline constexpr const char* kProjectHomePage = "https://talvosplit.example.org/";
inline constexpr const char* kProjectSupportAddress = "support@talvosplit.example.org";
