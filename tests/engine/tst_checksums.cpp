// Checksum files: the CRC-32 itself, the .crc and .sfv readers, and sets verified on unite and
// by Verify, our own kinds and pieces of other programs.
#include "Checksum.h"
#include "ChecksumFiles.h"
#include "Engine.h"
#include "MessageTable.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The CRC of one part is the starting value for the next, so a file can be summed in pieces of any
// size. The cuts include one byte at either end and sizes on and just past powers of two.
TEST(Crc32, KnownValuesAndAnyChunking)
{
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits, which ties the
    // function to the standard variant that other programs write.
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, "", 0), 0u);
    const std::string data = PatternBytes(100003, 5);
    const uint32_t whole = Crc32Update(0, data.data(), data.size());
    for (size_t cut : { size_t(1), size_t(7), size_t(4096), size_t(65537), data.size() - 1 }) {
        const uint32_t parts = Crc32Update(Crc32Update(0, data.data(), cut), data.data() + cut, data.size() - cut);
        EXPECT_EQ(parts, whole) << cut;
    }
}

TEST(ChecksumFiles, LineEndsOfEditorsAndTransfersAreRead)
{
    std::vector<TSfvEntry> entries;
    TCrcFile crc;
    std::string error;
    // CR CR LF: a CR LF file that went through a text-mode transfer once more.
    for (const char* end : { "\n", "\r\n", "\r\r\n" }) {
        const std::string e = end;
        // The same vector is passed on each round, so a count of 2 also shows that the parser
        // replaces earlier entries and does not add to them. The line starting with a semicolon
        // yields no entry.
        ASSERT_TRUE(ParseSfvFile("; c" + e + "a.001 ABCDEF01" + e + "a.002 00000002" + e, entries, error)) << error;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].Name, "a.002");
        ASSERT_TRUE(ParseCrcFile("filename=a.bin" + e + "size=7" + e + "crc32=0000000A" + e, crc, error)) << error;
        EXPECT_EQ(crc.FileName, "a.bin");
        EXPECT_EQ(crc.Size, 7);
    }
}

TEST(ChecksumFiles, RefusalsShowControlCharactersEscaped)
{
    TCrcFile crc;
    std::vector<TSfvEntry> entries;
    std::string error;
    // The text is a std::string because two of the cases carry a NUL, at which a C string would
    // end. The shown part is what the error must contain: a control character turns into a
    // backslash, an x and two hex digits.
    struct Case { const char* label; bool crcFile; std::string text; const char* shown; };
    const Case cases[] = {
        { "NUL in filename=", true, std::string("filename=ev") + '\0' + "il.txt\r\nsize=1\r\n", "ev\\x00il.txt" },
        { "escape in filename=", true, "filename=\x1B[2Jx\r\n", "\\x1B[2Jx" },
        { "last control character", true, "filename=a\x1F" "b\r\n", "a\\x1Fb" },
        { "DEL", true, "filename=a\x7F" "b\r\n", "a\\x7Fb" },
        { "NUL in an sfv name", false, std::string("a") + '\0' + "b.001 ABCDEF01\r\n", "a\\x00b.001" },
    };
    for (const auto& c : cases) {
        const bool parsed = c.crcFile ? ParseCrcFile(c.text, crc, error) : ParseSfvFile(c.text, entries, error);
        EXPECT_FALSE(parsed) << c.label;
        // The message may end up on a terminal or in a C string, so neither the raw NUL nor the
        // raw escape may survive in it; the name must still be recognisable.
        EXPECT_EQ(error.find('\0'), std::string::npos) << c.label;
        EXPECT_EQ(error.find('\x1B'), std::string::npos) << c.label;
        EXPECT_NE(error.find(c.shown), std::string::npos) << c.label << ": " << error;
    }
}

TEST(ChecksumFiles, CrcFileRoundTripAndRefusals)
{
    TCrcFile crc;
    std::string error;
    ASSERT_TRUE(ParseCrcFile(CrcFileText("movie.avi", 6000000000, 0x0012ABCD), crc, error)) << error;
    EXPECT_EQ(crc.FileName, "movie.avi");
    EXPECT_EQ(crc.Size, 6000000000);
    EXPECT_EQ(crc.Crc, 0x0012ABCDu);
    EXPECT_EQ(CrcFileText("movie.avi", 5, 0xABCDEF01), "filename=movie.avi\r\nsize=5\r\ncrc32=ABCDEF01\r\n");
    // Each byte past ASCII becomes an underscore in filename=, so the two bytes of é give "__".
    // The true name goes into filenameutf8=, and the reader returns that one when both are there.
    EXPECT_EQ(CrcFileText("f\xC3\xA9te.txt", 1, 0),
              "filename=f__te.txt\r\nfilenameutf8=f\xC3\xA9te.txt\r\nsize=1\r\ncrc32=00000000\r\n");
    ASSERT_TRUE(ParseCrcFile(CrcFileText("f\xC3\xA9te.txt", 1, 0), crc, error));
    EXPECT_EQ(crc.FileName, "f\xC3\xA9te.txt");
    // Sizes of up to 18 digits; one more could pass what 64 bits hold.
    ASSERT_TRUE(ParseCrcFile("size=999999999999999999\n", crc, error)) << error;
    EXPECT_EQ(crc.Size, 999999999999999999);
    // Each end of each range of hex digits; any one of name, size and CRC alone is a .crc.
    ASSERT_TRUE(ParseCrcFile("crc32=09afAF90\n", crc, error)) << error;
    EXPECT_EQ(crc.Crc, 0x09AFAF90u);
    EXPECT_TRUE(crc.HasCrc);
    EXPECT_EQ(crc.Size, -1);
    EXPECT_EQ(crc.FileName, "");
    // Space, tilde and bytes past ASCII are no control characters.
    ASSERT_TRUE(ParseCrcFile("filename=a b~\x80\n", crc, error)) << error;
    EXPECT_EQ(crc.FileName, "a b~\x80");

    struct Case { const char* label; const char* text; };
    // A recorded name becomes the name of the united file inside the target folder, so anything
    // with a slash, a backslash or a bare .. is refused. The hex cases matter because a loose
    // range test would let a neighbour such as : or G through as a digit.
    const Case bad[] = {
        { "not key=value", "filename=a\nwhat\n" },
        { "size with letters", "filename=a\nsize=12x\n" },
        { "size of 19 digits", "filename=a\nsize=9999999999999999999\n" },
        { "19 digits that 64 bits hold", "filename=a\nsize=1000000000000000000\n" },
        { "short crc", "filename=a\ncrc32=ABC\n" },
        { "crc not hex", "filename=a\ncrc32=ABCDEFGX\n" },
        // The characters just outside each range of hex digits.
        { "crc with /", "crc32=0000000/\n" },
        { "crc with :", "crc32=0000000:\n" },
        { "crc with @", "crc32=0000000@\n" },
        { "crc with G", "crc32=0000000G\n" },
        { "crc with `", "crc32=0000000`\n" },
        { "crc with g", "crc32=0000000g\n" },
        { "climbs out", "filename=../etc/passwd\n" },
        { "a path", "filename=sub/a\n" },
        { "backslash path", "filenameutf8=..\\a\n" },
        { "dot dot", "filename=..\n" },
        { "control character", "filename=a\x01" "b\n" },
        { "last control character", "filename=a\x1F" "b\n" },
        { "DEL", "filename=a\x7F" "b\n" },
        { "empty", "" },
    };
    for (const auto& c : bad)
        EXPECT_FALSE(ParseCrcFile(c.text, crc, error)) << c.label;
}

TEST(ChecksumFiles, SfvFileRoundTripAndRefusals)
{
    std::vector<TSfvEntry> entries;
    std::string error;
    // A name may contain spaces, so the CRC is what follows the last one: "my movie.tvo 00000001"
    // splits into "my movie.tvo" and 1. Comments are written first, each after a semicolon.
    const std::string text = SfvFileText({ { "my movie.tvo", 0x1 }, { "my movie.001", 0xFFFFFFFF } }, { "note" });
    EXPECT_EQ(text, "; note\r\nmy movie.tvo 00000001\r\nmy movie.001 FFFFFFFF\r\n");
    ASSERT_TRUE(ParseSfvFile(text, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "my movie.tvo");
    EXPECT_EQ(entries[1].Crc, 0xFFFFFFFFu);
    ASSERT_TRUE(ParseSfvFile("a.001 abcdef01\n\n;x\n", entries, error));
    EXPECT_EQ(entries[0].Crc, 0xABCDEF01u);

    // A text with nothing in it is refused, while the one below that holds only a comment is
    // accepted and gives no entries. A line needs both a plain name and eight hex digits.
    for (const char* badText : { "", "a.001\r\n", "a.001 1234\r\n", "../a.001 ABCDEF01\r\n",
                                 "dir/a.001 ABCDEF01\r\n", ".. ABCDEF01\r\n" })
        EXPECT_FALSE(ParseSfvFile(badText, entries, error)) << badText;

    // The set of an empty original lists no block: what the writer makes of it, the reader takes.
    ASSERT_TRUE(ParseSfvFile(SfvFileText({}, { "the blocks of 'empty', 0 bytes" }), entries, error)) << error;
    EXPECT_TRUE(entries.empty());

    TempDir dir;
    // The limit itself is still allowed: a file of kCrcFileLimit + 1 bytes fails at kCrcFileLimit
    // and is read in full when the limit is one higher.
    WriteFile(dir / "big.sfv", std::string(kCrcFileLimit + 1, 'x'));
    std::string read;
    EXPECT_FALSE(ReadSmallFile(dir / "big.sfv", kCrcFileLimit, read));
    EXPECT_TRUE(ReadSmallFile(dir / "big.sfv", kCrcFileLimit + 1, read));
    EXPECT_EQ(read.size(), size_t(kCrcFileLimit + 1));
    // A file that holds more than its size said (those under /proc say 0) is larger all the same.
    EXPECT_FALSE(ReadSmallFile("/proc/self/status", 0, read));
}

namespace {

// The lines of a CR LF text file.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    // A CR LF at the very end adds no empty line, and a last line without one is still returned.
    // For "a\r\nb" start goes 0, 3, 6, and 6 is past the size of 4, which ends the loop.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// FlipByte, Truncate and Missing act on the block named in the case; the two CrcSize kinds leave
// the blocks whole and rewrite m.crc.
enum class Damage { None, FlipByte, Truncate, Missing, WrongCrcSize, ZeroCrcSize };

// One row of the table. Completion and a kept result are separate: a flipped byte leaves a
// full-length file that is kept although Unite does not complete, while a missing or cut block
// leaves no file at all. The label also becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct SetCase {
    const char* label;
    SetKind kind;
    Damage damage;
    const char* block;       // the block damaged
    bool unites;             // Unite completes
    bool resultKept;         // a result stands under the target's name afterwards
    const char* reportLine;  // Verify's first line, or empty when verified
};

// GoogleTest finds this by the type's namespace, so it has to stay in the same unnamed namespace
// as SetCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SetCase& c, std::ostream* out)
{
    *out << c.label;
}

// Carries only the parameter. The cases run under the name Damages/ChecksumSets, apart from the
// plain tests below that use the same suite name.
class ChecksumSets : public testing::TestWithParam<SetCase> {};

} // namespace

// Makes a set with both checksum files, damages it as the row says, then runs Verify and Unite on
// one engine object. Both have to reach the same judgement, but they tell it differently: Verify
// fills VerifyReport, Unite sends a message.
TEST_P(ChecksumSets, UniteAndVerifyTellDamage)
{
    const SetCase& c = GetParam();
    TempDir dir;
    const std::string data = PatternBytes(10000, 21);
    WriteFile(dir / "m.avi", data);
    WriteFile(dir / "stub", PatternBytes(300, 2));
    ForceDirs(dir / "set");
    ForceDirs(dir / "united");
    const std::string first = MakeSet(c.kind, dir / "m.avi", dir / "set", 3000, "note", dir / "stub", true);
    ASSERT_TRUE(FileExists(dir / "set/m.crc"));
    ASSERT_TRUE(FileExists(dir / "set/m.sfv"));

    // A null block must not reach the std::string constructor; rows without one never use the
    // path.
    const std::string block = c.block ? dir / ("set/" + std::string(c.block)) : std::string();
    switch (c.damage) {
    case Damage::None: break;
    case Damage::FlipByte: {
        std::string bytes = ReadFile(block);
        // One bit changes and the length stays the same, so sizes cannot give this away; only a
        // CRC can.
        bytes[bytes.size() / 2] ^= 0x40;
        WriteFile(block, bytes);
        break;
    }
    case Damage::Truncate: ASSERT_EQ(::truncate(block.c_str(), 100), 0); break;
    case Damage::Missing: ASSERT_EQ(::unlink(block.c_str()), 0); break;
    case Damage::WrongCrcSize: WriteFile(dir / "set/m.crc", CrcFileText("m.avi", 10001, 0)); break;
    // This text has no crc32= line, so the size is all there is to compare, and 0 must not be
    // taken for "not recorded".
    case Damage::ZeroCrcSize: WriteFile(dir / "set/m.crc", "filename=m.avi\r\nsize=0\r\n"); break;
    }

    std::vector<TEngineMessage> messages;
    bool keptWhenTold = false;
    TTalvoSplit engine;
    // The sink looks for the result at the moment the message arrives. Checking after Unite
    // returns could not tell whether the file was in place when the user was told so.
    engine.MessageSink = [&](const TEngineMessage& m) {
        messages.push_back(m);
        keptWhenTold = FileExists(dir / "united/m.avi");
    };
    // The stub given to MakeSet is 300 bytes long, and the engine has to be told so for a
    // self-uniting set. The other kinds need 0, although MakeSet is handed the stub for them as
    // well.
    engine.StubSize = c.kind == SetKind::SelfUniting ? 300 : 0;
    engine.SplitFileName = first;
    engine.Verify();
    if (*c.reportLine) {
        EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Damaged);
        ASSERT_FALSE(engine.VerifyReport.empty());
        EXPECT_EQ(engine.VerifyReport[0], c.reportLine);
    } else {
        EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
        EXPECT_TRUE(engine.VerifyReport.empty()) << engine.VerifyReport[0];
    }
    // Verify reports damage through the verdict and the report only, so the messages counted after
    // this point all come from Unite.
    EXPECT_TRUE(messages.empty());

    engine.TargetFolder = dir / "united";
    engine.Unite();
    EXPECT_EQ(engine.Completed, c.unites);
    EXPECT_EQ(FileExists(dir / "united/m.avi"), c.resultKept);
    if (c.unites) {
        EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
        EXPECT_TRUE(SameBytes(ReadFile(dir / "united/m.avi"), data));
    } else {
        // A missing block stops Unite without a message; other failures send exactly one. The
        // assertion has to stop the test here, because the code below reads messages[0].
        ASSERT_EQ(messages.size(), c.damage == Damage::Missing ? 0u : 1u);
    }
    if (c.damage == Damage::FlipByte) {
        EXPECT_EQ(messages[0].id, TEngineMessage::Id::ChecksumMismatch);
        // Position 0 is asked for: the text must open with the damaged block's name, not merely
        // mention it somewhere.
        EXPECT_EQ(MessageText(messages[0]).find("Block '" + std::string(c.block) + "' is damaged"), 0u) << MessageText(messages[0]);
        EXPECT_TRUE(keptWhenTold) << "the message says the file was kept: it stands there by then";
        // Zeroed first, so that a failed stat leaves a time of 0 and the check below fails instead
        // of reading leftover memory.
        struct stat st {};
        ::stat((dir / "united/m.avi").c_str(), &st);
        EXPECT_GT(st.st_mtime, 1600000000) << "a damaged result does not get the original's times";
    }
}

// The 10000 bytes in blocks of 3000 give four blocks: m.tvo to m.003 in the default kind, m.001 to
// m.004 for WinSplit, whose last block therefore has another number. In the two rows on sizes the
// blocks are intact and the file is kept, since only the record disagrees. The function at the end
// turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Damages, ChecksumSets,
    testing::Values(
        SetCase { "DefaultWhole", SetKind::Default, Damage::None, nullptr, true, true, "" },
        SetCase { "WinSplitWhole", SetKind::WinSplit, Damage::None, nullptr, true, true, "" },
        SetCase { "SelfUnitingWhole", SetKind::SelfUniting, Damage::None, nullptr, true, true, "" },
        SetCase { "Version10Whole", SetKind::Version10, Damage::None, nullptr, true, true, "" },
        SetCase { "DosWhole", SetKind::DOS, Damage::None, nullptr, true, true, "" },
        SetCase { "DosFlippedFirst", SetKind::DOS, Damage::FlipByte, "m.dos", false, true,
                  "Block 'm.dos' is damaged: its checksum does not match." },
        SetCase { "DefaultFlippedMiddle", SetKind::Default, Damage::FlipByte, "m.002", false, true,
                  "Block 'm.002' is damaged: its checksum does not match." },
        SetCase { "DefaultFlippedHeader", SetKind::Default, Damage::FlipByte, "m.tvo", false, true,
                  "Block 'm.tvo' is damaged: its checksum does not match." },
        SetCase { "WinSplitFlippedLast", SetKind::WinSplit, Damage::FlipByte, "m.004", false, true,
                  "Block 'm.004' is damaged: its checksum does not match." },
        SetCase { "DefaultTruncated", SetKind::Default, Damage::Truncate, "m.001", false, false,
                  "Block 'm.001' is damaged: its checksum does not match." },
        SetCase { "DefaultMissing", SetKind::Default, Damage::Missing, "m.002", false, false,
                  "Block 'm.002' is missing." },
        SetCase { "WinSplitMissing", SetKind::WinSplit, Damage::Missing, "m.003", false, false,
                  "Block 'm.003' is missing." },
        SetCase { "WrongCrcSize", SetKind::Default, Damage::WrongCrcSize, nullptr, false, true,
                  "The blocks hold 10000 bytes where 'm.crc' records 10001." },
        // A recorded size of 0 is a size like any other, also without a CRC beside it.
        SetCase { "ZeroCrcSize", SetKind::Default, Damage::ZeroCrcSize, nullptr, false, true,
                  "The blocks hold 10000 bytes where 'm.crc' records 0." }),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.label); });

TEST(ChecksumSets, ExistingFileIsNotReplacedByADamagedResult)
{
    TempDir dir;
    WriteFile(dir / "m.avi", PatternBytes(10000, 3));
    ForceDirs(dir / "set");
    const std::string first = MakeSet(SetKind::Default, dir / "m.avi", dir / "set", 3000, {}, {}, true);
    std::string bytes = ReadFile(dir / "set/m.001");
    bytes[10] ^= 1;
    WriteFile(dir / "set/m.001", bytes);
    // Done after the set was made, so the target folder now holds a different file under the
    // original's name. Unite must fail on the flipped byte and leave this text alone.
    WriteFile(dir / "m.avi", "precious");
    TTalvoSplit engine;
    engine.MessageSink = [](const TEngineMessage&) {};
    engine.SplitFileName = first;
    engine.TargetFolder = dir.path().string();
    engine.Unite();
    EXPECT_FALSE(engine.Completed);
    EXPECT_EQ(ReadFile(dir / "m.avi"), "precious");
    // The listing also shows that the failed run leaves no file of its own beside the old one.
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "m.avi", "set" }));
}

TEST(ForeignSets, WhichFirstPiecesAreForeign)
{
    TempDir dir;
    // A first piece counts as foreign when its number has three to nine digits, does not start at
    // 2, and stands behind a name with an extension. A bare name.001 needs a .crc beside it, and a
    // .tvo or .wsp of the same stem marks the set as our own.
    struct Case { const char* label; std::vector<const char*> files; const char* path; bool foreign; };
    const Case cases[] = {
        { "name.ext.001", { "a.mkv.001", "a.mkv.002" }, "a.mkv.001", true },
        { "four digits", { "a.mkv.0001" }, "a.mkv.0001", true },
        { "nine digits", { "a.mkv.000000001" }, "a.mkv.000000001", true },
        { "ten digits", { "a.mkv.0000000001" }, "a.mkv.0000000001", false },
        { "two digits", { "a.mkv.01" }, "a.mkv.01", false },
        { "starts at 002", { "a.mkv.002" }, "a.mkv.002", false },
        { "lone .001", { "b.001" }, "b.001", false },
        { ".001 with .crc", { "c.001", "c.crc" }, "c.001", true },
        { "our default set", { "d.tvo", "d.001", "d.crc" }, "d.001", false },
        { "our WinSplit set", { "e.wsp", "e.001", "e.crc" }, "e.001", false },
        { "dot file", { ".mkv.001" }, ".mkv.001", false },
    };
    // Files of earlier rows stay in the folder, so a row whose result depends on its neighbours
    // needs a stem no other row uses, as b to e do.
    for (const auto& c : cases) {
        for (const char* name : c.files)
            WriteFile(dir / name, "x");
        EXPECT_EQ(TTalvoSplit::IsForeignFirstPiece(dir / c.path), c.foreign) << c.label;
    }
}

TEST(ForeignSets, PiecesAreUnitedUpToTheFirstMissingNumber)
{
    TempDir dir;
    const std::string data = PatternBytes(2500, 8);
    // Pieces of unequal size, as split -n makes them.
    WriteFile(dir / "clip.mkv.001", data.substr(0, 834));
    WriteFile(dir / "clip.mkv.002", data.substr(834, 833));
    WriteFile(dir / "clip.mkv.003", data.substr(1667));
    ForceDirs(dir / "out");
    TTalvoSplit engine;
    std::vector<TEngineMessage> messages;
    engine.MessageSink = [&](const TEngineMessage& m) { messages.push_back(m); };
    // With no header to read, the facts come from the files: the name is what is left without
    // .001, the count comes from the numbering, and the size is the sum 834 + 833 + 833 = 2500.
    engine.ReadInfo(dir / "clip.mkv.001");
    EXPECT_TRUE(engine.ForeignSet);
    EXPECT_EQ(engine.OriginalName, "clip.mkv");
    EXPECT_EQ(engine.BlockCount, 3);
    EXPECT_EQ(engine.OriginalSize, 2500);
    engine.SplitFileName = dir / "clip.mkv.001";
    engine.TargetFolder = dir / "out";
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/clip.mkv"), data));
    // Nothing was there to check against, and that is a verdict of its own, neither verified nor
    // damaged.
    EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::NoChecksumFile);

    // A piece past a missing number: the set has a hole, and no short file is called complete.
    WriteFile(dir / "clip.mkv.005", "after a gap");
    // The result of the first run has to go, otherwise the check for an empty folder could not
    // show that the second run wrote nothing.
    std::filesystem::remove(dir / "out/clip.mkv");
    engine.Unite();
    EXPECT_FALSE(engine.Completed);
    EXPECT_EQ(engine.MissingBlock, dir / "clip.mkv.004");
    EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
    std::filesystem::remove(dir / "clip.mkv.005");

    // name.001 with name.crc: the name and size come from the .crc, and a size that differs
    // is an error.
    WriteFile(dir / "film.001", data.substr(0, 2000));
    WriteFile(dir / "film.002", data.substr(2000));
    // The pieces are called film, but the .crc says holiday.mkv, and it is the recorded name under
    // which the result must appear.
    WriteFile(dir / "film.crc", CrcFileText("holiday.mkv", 2500, Crc32Update(0, data.data(), data.size())));
    engine.SplitFileName = dir / "film.001";
    engine.Unite();
    EXPECT_TRUE(engine.Completed);
    EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/holiday.mkv"), data));

    // The pieces still hold 2500 bytes against a recorded 2600. In contrast to the wrong size in a
    // set of our own above, no file is left under the recorded name.
    WriteFile(dir / "film.crc", CrcFileText("other.mkv", 2600, 0));
    engine.Unite();
    EXPECT_FALSE(engine.Completed);
    ASSERT_FALSE(messages.empty());
    // The sink collects messages over the whole test, so only the last one is looked at.
    EXPECT_EQ(messages.back().id, TEngineMessage::Id::ChecksumMismatch);
    EXPECT_FALSE(FileExists(dir / "out/other.mkv"));
}

// Pieces numbered in any width from three digits to nine, from 0 or from 1, unite whole and
// verify against the .crc of the whole; a hole in the numbering is named in the pieces' own
// width, and a damaged piece is found by the whole file's CRC alone.
TEST(ForeignSets, PiecesOfEveryWidthUniteWholeAndAHoleIsNamed)
{
    struct Case {
        const char* label;
        std::vector<std::string> pieces;
        const char* hole;         // the piece missing between them
        bool damaged;             // a byte of the last piece flipped
        std::string verifyLine;   // Verify's first line, empty when verified
    };
    const std::string damagedLine = "The file the blocks make is damaged: its checksum does not match 'clip.mkv.crc'.";
    const Case cases[] = {
        { "three digits", { "001", "002" }, nullptr, false, "" },
        { "four digits", { "0001", "0002" }, nullptr, false, "" },
        { "four digits from zero", { "0000", "0001" }, nullptr, false, "" },
        { "nine digits", { "000000001", "000000002" }, nullptr, false, "" },
        { "hole, three digits", { "001", "002", "004" }, "003", false, "Block 'clip.mkv.003' is missing." },
        { "hole, four digits", { "0001", "0002", "0004" }, "0003", false, "Block 'clip.mkv.0003' is missing." },
        { "damaged piece", { "0001", "0002" }, nullptr, true, damagedLine },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Data is made for the pieces that exist, 1000 bytes each. For 001, 002, 004 that is 3000
        // bytes, and the .crc below describes exactly those, so size and CRC would match if the
        // three were joined. Only the numbering can reveal the hole.
        const std::string data = PatternBytes(1000 * int64_t(c.pieces.size()), 12);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::string piece = data.substr(1000 * i, 1000);
            // The byte is flipped in the copy that goes to disk. The .crc is computed from the
            // untouched data, so the two disagree while the length stays right.
            if (c.damaged && i + 1 == c.pieces.size())
                piece[500] ^= 1;
            WriteFile(dir / ("clip.mkv." + c.pieces[i]), piece);
        }
        WriteFile(dir / "clip.mkv.crc", CrcFileText("clip.mkv", int64_t(data.size()), Crc32Update(0, data.data(), data.size())));
        ForceDirs(dir / "out");
        std::vector<TEngineMessage> messages;
        TTalvoSplit engine;
        engine.MessageSink = [&](const TEngineMessage& m) { messages.push_back(m); };
        engine.SplitFileName = dir / ("clip.mkv." + c.pieces[0]);
        engine.Verify();
        if (c.verifyLine.empty()) {
            EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
            EXPECT_TRUE(engine.VerifyReport.empty()) << engine.VerifyReport[0];
        } else {
            EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Damaged);
            ASSERT_FALSE(engine.VerifyReport.empty());
            EXPECT_EQ(engine.VerifyReport[0], c.verifyLine);
        }

        engine.TargetFolder = dir / "out";
        engine.Unite();
        // Unite has to agree with Verify: it completes exactly when Verify had nothing to report.
        const bool whole = c.verifyLine.empty();
        EXPECT_EQ(engine.Completed, whole);
        if (whole) {
            EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
            EXPECT_TRUE(SameBytes(ReadFile(dir / "out/clip.mkv"), data));
        }
        // A hole is found before any output stays behind, and the path is padded like the pieces:
        // 0003 between four-digit numbers, not 003.
        if (c.hole) {
            EXPECT_EQ(engine.MissingBlock, dir / ("clip.mkv." + std::string(c.hole)));
            EXPECT_TRUE(TempDir::names(dir.path() / "out").empty());
        }
        if (c.damaged) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::ChecksumMismatch);
        }
    }
}

// Here both parts are summed from 0, independently of each other, and joined afterwards with the
// length of the second part; the chunking test above passes the CRC along instead. Cuts at 0 and
// at the full size make one part empty, whose CRC is 0 and must change nothing.
TEST(Crc32, CombinedCrcsEqualTheCrcOfTheWhole)
{
    const std::string data = PatternBytes(70001, 9);
    const uint32_t whole = Crc32Update(0, data.data(), data.size());
    for (size_t cut : { size_t(0), size_t(1), size_t(8), size_t(4095), size_t(65536), data.size() }) {
        const uint32_t a = Crc32Update(0, data.data(), cut);
        const uint32_t b = Crc32Update(0, data.data() + cut, data.size() - cut);
        EXPECT_EQ(Crc32Combine(a, b, data.size() - cut), whole) << cut;
    }
}

// Blocks that no checksum covers: every checksum there is may match, yet such a set is never
// called verified, on unite as on verify.
TEST(ChecksumSets, BlocksWithoutAChecksumAreUnchecked)
{
    using Verdict = TTalvoSplit::TChecksumVerdict;
    struct Case {
        const char* label;
        // The value picks a branch below: null removes the .crc, "size" writes one without a CRC,
        // "crc32" one with nothing else. "crc" matches no branch and so keeps the complete file
        // that MakeSet wrote.
        const char* crc;                       // the .crc's text, or null for none
        std::vector<const char*> sfvDropped;   // blocks left out of the .sfv ("*": no .sfv)
        bool damageM003;
        // What Verify must say; where the set unites, Unite has to give the same verdict.
        Verdict verifyVerdict;
        std::vector<std::string> unchecked;
        bool unites;
    };
    // A block is covered by its own line in the .sfv or by the CRC of the whole file; a size
    // covers none. With neither, the flipped byte in m.003 goes unnoticed and the set still
    // unites, which is why the verdict is PartlyChecked and the block is named. With the whole
    // file's CRC the same damage is found.
    const Case cases[] = {
        { "sfv lists every block", nullptr, {}, false, Verdict::Verified, {}, true },
        { "sfv leaves out one block", nullptr, { "m.003" }, false, Verdict::PartlyChecked, { "m.003" }, true },
        { "damage in the unlisted block", nullptr, { "m.003" }, true, Verdict::PartlyChecked, { "m.003" }, true },
        { "sfv leaves out two", nullptr, { "m.tvo", "m.003" }, false, Verdict::PartlyChecked, { "m.tvo", "m.003" }, true },
        { "crc32 of the whole covers what the sfv leaves out", "crc", { "m.003" }, false, Verdict::Verified, {}, true },
        { "and finds damage there", "crc", { "m.003" }, true, Verdict::Damaged, {}, false },
        { "a size alone checks no block", "size", { "*" }, false, Verdict::PartlyChecked,
          { "m.tvo", "m.001", "m.002", "m.003" }, true },
        { "a CRC alone checks them all", "crc32", { "*" }, false, Verdict::Verified, {}, true },
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string data = PatternBytes(10000, 4);
        WriteFile(dir / "m.avi", data);
        ForceDirs(dir / "out");
        ForceDirs(dir / "set");
        const std::string first = MakeSet(SetKind::Default, dir / "m.avi", dir / "set", 3000, {}, {}, true);
        std::string sfv;
        for (const auto& line : ReadLines(dir / "set/m.sfv")) {
            bool dropped = false;
            // The name is compared together with the space after it, so only a line for exactly
            // that block is dropped. Comment lines never match and are written back.
            for (const char* name : c.sfvDropped)
                dropped = dropped || line.rfind(std::string(name) + " ", 0) == 0;
            if (!dropped)
                sfv += line + "\r\n";
        }
        // The star is looked for in the first place only. It removes the file itself, because an
        // .sfv without block lines would be another case than having none.
        if (!c.sfvDropped.empty() && std::string(c.sfvDropped[0]) == "*")
            std::filesystem::remove(dir / "set/m.sfv");
        else
            WriteFile(dir / "set/m.sfv", sfv);
        if (!c.crc)
            std::filesystem::remove(dir / "set/m.crc");
        else if (std::string(c.crc) == "size")
            WriteFile(dir / "set/m.crc", "filename=m.avi\r\nsize=10000\r\n");
        else if (std::string(c.crc) == "crc32")
            WriteFile(dir / "set/m.crc", "crc32=" + CrcHex(Crc32Update(0, data.data(), data.size())) + "\r\n");
        if (c.damageM003) {
            std::string bytes = ReadFile(dir / "set/m.003");
            bytes[5] ^= 1;
            WriteFile(dir / "set/m.003", bytes);
        }

        std::vector<TEngineMessage> messages;
        TTalvoSplit engine;
        engine.MessageSink = [&](const TEngineMessage& m) { messages.push_back(m); };
        engine.SplitFileName = first;
        engine.Verify();
        EXPECT_EQ(engine.ChecksumVerdict, c.verifyVerdict) << c.label;
        EXPECT_EQ(engine.UncheckedNames, c.unchecked) << c.label;
        EXPECT_EQ(engine.UncheckedBlocks, int64_t(c.unchecked.size())) << c.label;

        engine.TargetFolder = dir / "out";
        engine.Unite();
        EXPECT_EQ(engine.Completed, c.unites) << c.label;
        if (c.unites) {
            EXPECT_EQ(engine.ChecksumVerdict, c.verifyVerdict) << c.label;
            EXPECT_EQ(engine.UncheckedNames, c.unchecked) << c.label;
            // Only the length is compared: in the row with unnoticed damage the bytes differ from
            // the original by design.
            EXPECT_EQ(ReadFile(dir / "out/m.avi").size(), data.size()) << c.label;
        }
        // Counts both runs together. Verify sends nothing even for the damaged set, so the one
        // message belongs to Unite.
        EXPECT_EQ(messages.size(), c.unites ? 0u : 1u) << c.label;
    }
}

TEST(ChecksumSets, ChecksumFilesThatAreNoFilesAreRefused)
{
    struct Case { const char* label; const char* entry; bool fifo; const char* says; };
    const Case cases[] = {
        { "crc is a pipe", "m.crc", true, "it is not a regular file" },
        { "sfv is a pipe", "m.sfv", true, "it is not a regular file" },
        { "sfv is a folder", "m.sfv", false, "it is a folder" },
    };
    // Two kinds times three entries, each in a fresh folder. The file type has to be checked
    // before reading: an ordinary open of a pipe that nobody writes to would wait without end and
    // hang the test.
    for (SetKind kind : { SetKind::Default, SetKind::DOS }) {
        for (const auto& c : cases) {
            TempDir dir;
            WriteFile(dir / "m.avi", PatternBytes(5000, 1));
            ForceDirs(dir / "set");
            // No checksum files are asked for, so the names m.crc and m.sfv are free. If either
            // existed, creating the pipe or folder of that name would fail.
            const std::string first = MakeSet(kind, dir / "m.avi", dir / "set", 3000);
            const std::string entry = dir / ("set/" + std::string(c.entry));
            ASSERT_EQ(c.fifo ? ::mkfifo(entry.c_str(), 0600) : ::mkdir(entry.c_str(), 0700), 0);
            std::vector<TEngineMessage> messages;
            TTalvoSplit engine;
            engine.MessageSink = [&](const TEngineMessage& m) { messages.push_back(m); };
            engine.SplitFileName = first;
            engine.Verify();
            ForceDirs(dir / "out");
            engine.TargetFolder = dir / "out";
            engine.Unite();
            EXPECT_FALSE(engine.Completed) << c.label;
            EXPECT_TRUE(TempDir::names(dir.path() / "out").empty()) << c.label;
            // One message from Verify and one from Unite. Unlike damage, a checksum file that
            // cannot be used is told as a message by Verify too, and it stops Unite although the
            // blocks are whole.
            ASSERT_EQ(messages.size(), 2u) << c.label;
            for (const auto& m : messages) {
                EXPECT_EQ(m.id, TEngineMessage::Id::ChecksumFileBad) << c.label;
                EXPECT_NE(MessageText(m).find(c.entry), std::string::npos) << c.label << ": " << MessageText(m);
                EXPECT_NE(MessageText(m).find(c.says), std::string::npos) << c.label << ": " << MessageText(m);
            }
        }
    }
}

// Each checksum file is read up to its own limit and refused one byte past it: a .sfv may be
// larger than a .crc may. The accepted files are the genuine ones padded with blank lines; the
// one past the .sfv's limit is sparse.
TEST(ChecksumSets, ChecksumFilesAreReadUpToTheirLimits)
{
    // The third row is the telling one: the size that is refused for m.crc in the row above is
    // accepted for m.sfv, so the two limits cannot be the same constant.
    struct Case { const char* file; int64_t size; bool refused; };
    const Case cases[] = {
        { "m.crc", kCrcFileLimit, false },
        { "m.crc", kCrcFileLimit + 1, true },
        { "m.sfv", kCrcFileLimit + 1, false },
        { "m.sfv", kSfvFileLimit + 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + std::to_string(c.size) + " bytes");
        TempDir dir;
        WriteFile(dir / "m.avi", PatternBytes(5000, 2));
        ForceDirs(dir / "set");
        const std::string first = MakeSet(SetKind::Default, dir / "m.avi", dir / "set", 3000, {}, {}, true);
        const std::string path = dir / ("set/" + std::string(c.file));
        const std::string text = ReadFile(path);
        // Padding needs a genuine text shorter than the size wanted, because the subtraction is
        // unsigned and would wrap around. The oversized .sfv is only stretched with truncate,
        // which fills it with zero bytes; that is no valid text, but the size must be refused
        // before the content matters.
        if (c.size <= kSfvFileLimit) {
            WriteFile(path, text + std::string(size_t(c.size) - text.size(), '\n'));
        } else {
            ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        }
        std::vector<TEngineMessage> messages;
        TTalvoSplit engine;
        engine.MessageSink = [&](const TEngineMessage& m) { messages.push_back(m); };
        engine.SplitFileName = first;
        engine.Verify();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].id, TEngineMessage::Id::ChecksumFileBad);
            // The full path is expected in the message, so the user can tell which of the two
            // files is meant.
            EXPECT_NE(MessageText(messages[0]).find(path + "' cannot be used: it is too large"), std::string::npos)
                << MessageText(messages[0]);
        } else {
            EXPECT_TRUE(messages.empty()) << MessageText(messages[0]);
            EXPECT_EQ(engine.ChecksumVerdict, TTalvoSplit::TChecksumVerdict::Verified);
        }
    }
}

TEST(ChecksumSets, DeletingBlocksAfterAVerifiedUniteTakesTheChecksumFilesToo)
{
    // The last field lists what may remain in the set's folder. The blocks go in all three rows,
    // as the set united; the checksum files go with them only after a full verification.
    struct Case { const char* label; SetKind kind; bool dropFromSfv; std::vector<std::string> left; };
    const Case cases[] = {
        { "verified set", SetKind::Default, false, {} },
        { "verified DOS-compatible set", SetKind::DOS, false, {} },
        // Not every block was checked: the checksum files stay for another look.
        { "partly checked set", SetKind::Default, true, { "m.sfv" } },
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "m.avi", PatternBytes(7000, 6));
        ForceDirs(dir / "set");
        const std::string first = MakeSet(c.kind, dir / "m.avi", dir / "set", 3000, {}, {}, true);
        // The .crc has to go as well, since its CRC would cover the blocks the .sfv no longer
        // lists. 7000 bytes in blocks of 3000 make at least three blocks, so with two lines kept
        // some block is left unchecked.
        if (c.dropFromSfv) {
            std::filesystem::remove(dir / "set/m.crc");
            const auto lines = ReadLines(dir / "set/m.sfv");
            WriteFile(dir / "set/m.sfv", lines[0] + "\r\n" + lines[1] + "\r\n");
        }
        TTalvoSplit engine;
        engine.MessageSink = [](const TEngineMessage&) {};
        engine.SplitFileName = first;
        // This folder still holds the original m.avi, and Unite is expected to complete all the
        // same.
        engine.TargetFolder = dir.path().string();
        engine.DelAfterUnite = true;
        engine.Unite();
        EXPECT_TRUE(engine.Completed) << c.label;
        EXPECT_EQ(TempDir::names(dir.path() / "set"), c.left) << c.label;
    }
}

TEST(ChecksumSets, AnEmptyStreamsChecksumFilesAreReadBack)
{
    TempDir dir;
    WriteFile(dir / "empty", "");
    const int fd = ::open((dir / "empty").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    TTalvoSplit engine;
    // FAIL returns from the function it stands in, which works here because the sink returns
    // nothing. Any message at all fails the test.
    engine.MessageSink = [](const TEngineMessage& m) { FAIL() << MessageText(m); };
    // No file e.bin is ever created: the data comes from the descriptor, and the name is only
    // given for the set to record.
    engine.FileName = dir / "e.bin";
    engine.SplitFileName = dir / "e.dos";
    engine.SourceDescriptor = fd;
    engine.DOSCompatible = true;
    engine.WriteChecksums = true;
    engine.Split();
    ::close(fd);
    std::string text;
    std::string error;
    std::vector<TSfvEntry> entries;
    ASSERT_TRUE(ReadSmallFile(dir / "e.sfv", kSfvFileLimit, text));
    EXPECT_TRUE(ParseSfvFile(text, entries, error)) << error << ": " << text;
    // The set is one empty first block.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "e.dos");
    // The CRC of no bytes is 0, the same value the first test expects from an empty update.
    EXPECT_EQ(entries[0].Crc, 0u);
    TCrcFile crc;
    ASSERT_TRUE(ReadCrcFile(dir / "e.crc", crc, error)) << error;
    // A size of 0 is really recorded here; a .crc without a size line would read back as -1.
    EXPECT_EQ(crc.Size, 0);
}
