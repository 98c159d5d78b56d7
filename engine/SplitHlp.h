// Small routines on paths, files, numbers and block arithmetic shared by the engine, the
// command line and the windows. Paths use "/" as the separator (on Windows "\\", and "/" and a
// drive's ":" end a folder too; see kPathDelimiters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Paths and files.
std::string AddBackslash(const std::string& path);          // appends "/" unless already there
bool DirExists(const std::string& path);
void ForceDirs(const std::string& folder);                  // creates the folder and its parents
std::string ChangeExt(const std::string& path, const std::string& extension);
std::string ExtractFileExt(const std::string& path);        // from the last "." of the name, with it
std::string ExtractFileName(const std::string& path);       // the part after the last "/"
std::string ExtractFilePath(const std::string& path);       // up to and including the last "/"
int64_t FileSizeOf(const std::string& path);                // 0 when nothing is there
bool GetFileTimes(const std::string& path, uint32_t& created, uint32_t& accessed,
                  uint32_t& modified);
uint32_t FileAttributesOf(const std::string& path);         // 0 when nothing is there
// The one rule for every name a set is named by or carries (its blocks, the original, the names
// in checksum, batch and recovery files, a name given for standard input): a name that stays in
// its folder on every system the set travels to. Not empty, not only dots, no "/" or "\" (nor
// ":" on Windows) and no control character (below space, and DEL). On Windows not a device's
// name either (IsWindowsDeviceName).
bool IsPlainFileName(std::string_view name);
// Whether Windows takes the name for one of its devices (CON, NUL, COM1 ...), with any
// extension, in whatever folder: no file of that name can be made there.
bool IsWindowsDeviceName(std::string_view name);
// The characters of that rule alone, for an extension (which may be empty).
bool HasOnlyNameCharacters(std::string_view text);

// Text and numbers.
std::string TrimText(const std::string& text);
// A-Z as a-z, every other byte as it is: how names and words of the formats compare without
// regard to case, whatever the locale.
std::string AsciiLower(std::string text);
// Decimal digits alone (no sign, no space) as a number. False for an empty text, any other
// character, or a number past the largest int64_t; value is then -1 for a number too large and
// 0 otherwise.
bool ParseDecimal(std::string_view digits, int64_t& value);
enum class TLocaleItem { ThousandSeparator, DecimalSeparator };
// The first character (UTF-8) of the current locale's item, or def when the locale gives none.
std::string LocaleChar(TLocaleItem item, const std::string& def);
std::string CleanNumber(const std::string& text);
std::string AttrText(uint32_t attributes);

// Block arithmetic: S is the original's size, B the block size, H the bytes ahead of the data
// in the first block (stub program, header record, extension e and comment c). Each routine
// gives 0 when S or B is 0 or less.
int64_t BlocksV11(int64_t S, int64_t B, int64_t e, int64_t c, int64_t stub = 0);
int64_t BlocksV10(int64_t S, int64_t B);
int64_t BlocksRaw(int64_t S, int64_t B);
int64_t LastBlockV11(int64_t S, int64_t B, int64_t e, int64_t c, int64_t stub = 0);
int64_t LastBlockV10(int64_t S, int64_t B);
int64_t LastBlockRaw(int64_t S, int64_t B);

// The rule behind them, without the guard, which every writer and reader of a set follows:
// N blocks of B bytes (B > 0) for H + S bytes, the last one holding the rest. A stub and
// header of B bytes or more (a self-uniting set in e-mail sized blocks) make a first block of
// their own, H bytes long with no data; the data then fills the blocks after it, so no block
// is ever empty.
int64_t BlockCountFor(int64_t S, int64_t H, int64_t B);
int64_t LastBlockSizeFor(int64_t S, int64_t H, int64_t B);

// DOS date-time: FAT time in the low 16 bits, date in the high 16 bits, local time.
// Times before 1980 pack as 1980-01-01 00:00:00, times after 2107 as the last representable.
uint32_t PackDosDateTime(time_t utcSeconds);
time_t UnpackDosDateTime(uint32_t dosDateTime);
