/*
 * Pins the bytes and text lines the format functions produce for block sets. Header structs are
 * filled in, encoded, compared at fixed offsets and decoded again from just past the signature.
 * Batch files come back as a vector of lines, so most checks go by index and depend on the order
 * of the lines; an empty vector means the names were refused. Long sets are checked by reading the
 * copy lines back and rebuilding the block list from them. The tests share no state, only the
 * helper that parses a copy line.
 */
#include "BlockFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(Headers, Version11BytesAndRoundTrip)
{
    // Numbers are stored low byte first: 3000000 is 0x002DC6C0 and must come out as C0 C6 2D 00.
    // The dates use four different bytes each, so a swapped byte order or swapped fields would
    // show. The byte 1 after 0x1A is not set here; Encode supplies it.
    TBlockHeaderV11 h;
    h.Size = 3000000;
    h.Attributes = 0x21;
    h.Created = 0x11223344;
    h.Accessed = 0x55667788;
    h.Modified = 0x99AABBCC;
    h.ExtLength = 4;
    h.BlockCount = 0x1234;
    h.CommentLength = 0x0102;
    const THeaderBytes b = Encode(h);
    const THeaderBytes expected {
        'T', 'V', 'O', 'v', '1', '1', '0', 0x1A, 1,
        0xC0, 0xC6, 0x2D, 0x00,  0x21, 0, 0, 0,
        0x44, 0x33, 0x22, 0x11,  0x88, 0x77, 0x66, 0x55,  0xCC, 0xBB, 0xAA, 0x99,
        4,  0x34, 0x12,  0x02, 0x01,
    };
    EXPECT_EQ(b, expected);

    const TBlockHeaderV11 back = DecodeV11(b.data() + kSignatureSize);
    EXPECT_EQ(back.Size, h.Size);
    EXPECT_EQ(back.Modified, h.Modified);
    EXPECT_EQ(back.BlockCount, h.BlockCount);
    EXPECT_EQ(back.CommentLength, h.CommentLength);
}

TEST(Headers, Version10ExtensionField)
{
    // The extension field takes bytes 12 to 31 and the block count follows at 32. Twenty
    // characters fill the field and leave no room for a zero, and longer extensions are cut to
    // twenty.
    struct Case { const char* ext; const char* stored; bool terminated; };
    const Case cases[] = {
        { ".avi", ".avi", true },
        { "", "", true },
        { ".abcdefghijklmnopqrs", ".abcdefghijklmnopqrs", false },   // exactly 20 bytes
        { ".abcdefghijklmnopqrstuvwxyz", ".abcdefghijklmnopqrs", false },
    };
    for (const auto& c : cases) {
        TBlockHeaderV10 h;
        h.Size = 5;
        h.BlockCount = 2;
        h.setExtension(c.ext);
        const THeaderBytes b = Encode(h);
        EXPECT_TRUE(std::equal(kSignatureV10.begin(), kSignatureV10.end(), b.begin()));
        EXPECT_EQ(b[8], 5);
        EXPECT_EQ(b[32], 2);
        // Built with an explicit length because a full field has no terminator; reading it as a C
        // string would run on into the block count.
        const std::string field(reinterpret_cast<const char*>(&b[12]), 20);
        EXPECT_EQ(field.substr(0, std::strlen(c.stored)), c.stored);
        if (c.terminated) {
            EXPECT_EQ(b[12 + std::strlen(c.stored)], 0);
        }
        EXPECT_EQ(DecodeV10(b.data() + kSignatureSize).extension(), c.stored);
    }
}

TEST(TextFiles, InformationFileLines)
{
    // Three lines: the extension without its dot, the block count and the size. A missing
    // extension still gives an empty first line, so the other two keep their places.
    EXPECT_EQ(JoinCrLf(WspLines(".avi", 3, 3000000)), "avi\r\n3\r\n3000000\r\n");
    EXPECT_EQ(JoinCrLf(WspLines("", 1, 0)), "\r\n1\r\n0\r\n");
    // 5000000000 does not fit in 32 bits, so the size has to stay 64 bits wide all the way to the
    // text.
    EXPECT_EQ(WspLines(".iso", 4, 5000000000)[2], "5000000000");
}

TEST(TextFiles, BatchFileOfPlainNames)
{
    const auto lines = BatLines("movie.avi", { "movie.dos", "movie.001", "movie.002" }, 3, 3000000,
                                0x20, "https://example.org/");
    const std::vector<std::string> expected {
        "@cls",
        "@echo.",
        "@echo Batch file created by Talvo split",
        "@echo Web: https://example.org/",
        "@echo.",
        "@echo Uniting file movie.avi from blocks",
        "@echo Number of blocks: 3",
        "@echo Size of file: 3000000 bytes",
        "@echo.",
        "@if not exist movie.dos echo Block movie.dos is missing; nothing was united.&goto talvostop",
        "@if not exist movie.001 echo Block movie.001 is missing; nothing was united.&goto talvostop",
        "@if not exist movie.002 echo Block movie.002 is missing; nothing was united.&goto talvostop",
        "@goto talvojoin",
        ":talvostop",
        "@exit /b 1",
        ":talvojoin",
        "@pause",
        "@copy /b movie.dos+movie.001+movie.002 movie.avi",
        "@attrib -R -H -S +A movie.avi",
    };
    EXPECT_EQ(lines, expected);
    // Three blocks and an attrib line make 19 lines; one block takes two existence checks fewer,
    // and attributes 0 drop the attrib line, which leaves 16.
    EXPECT_EQ(BatLines("a", { "a.001" }, 1, 1, 0, "w").size(), 16u) << "no attrib line for attributes 0";
    EXPECT_EQ(BatLines("a", { "a.001" }, 1, 1, 0x27, "w").back(), "@attrib +R +H +S +A a");
}

TEST(TextFiles, BatchFileNeverRunsAName)
{
    // Two kinds of quoting are at work. Echo would print quotation marks, so there & and
    // parentheses get a caret; in file arguments the quotes cover them. A percent sign is expanded
    // even inside quotes and is doubled in both places.
    const auto lines = BatLines("a&b (1)%x%.avi", { "a&b (1)%x%.001", "a&b (1)%x%.002" }, 2, 10, 0x20, "w");
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[5], "@echo Uniting file a^&b ^(1^)%%x%%.avi from blocks");
    EXPECT_EQ(lines[9], "@if not exist \"a&b (1)%%x%%.001\" echo Block a^&b ^(1^)%%x%%.001 is missing; nothing was "
                        "united.&goto talvostop");
    EXPECT_EQ(lines[16], "@copy /b \"a&b (1)%%x%%.001\"+\"a&b (1)%%x%%.002\" \"a&b (1)%%x%%.avi\"");
    EXPECT_EQ(lines[17], "@attrib -R -H -S +A \"a&b (1)%%x%%.avi\"");

    // Names no batch file can hold: a line break would start a new command.
    EXPECT_TRUE(BatLines("x\r\ndel *.avi", { "x.001" }, 1, 1, 0x20, "w").empty());
    // Quotes enclose the file arguments, so a name holding one would end its own argument early.
    // Such names are refused, not escaped.
    EXPECT_TRUE(BatLines("a\"b.avi", { "a.001" }, 1, 1, 0x20, "w").empty());
    EXPECT_TRUE(BatLines("a.avi", { "a\n.001" }, 1, 1, 0x20, "w").empty());
    // The last control character and DEL; the space after them is a character like any other.
    EXPECT_TRUE(BatLines("a\x1F.avi", { "a.001" }, 1, 1, 0x20, "w").empty());
    EXPECT_TRUE(BatLines("a\x7F.avi", { "a.001" }, 1, 1, 0x20, "w").empty());
    EXPECT_FALSE(BatLines("a .avi", { "a.001" }, 1, 1, 0x20, "w").empty());
}

namespace {

// The sources and the target of a "@copy /b a+b+c t" line.
std::pair<std::vector<std::string>, std::string> copyArguments(const std::string& line)
{
    // Works only for unquoted names without spaces or plus signs: the last space splits off the
    // target. "@copy /b a+b+c t" gives the sources a, b, c and the target t.
    const std::string rest = line.substr(std::strlen("@copy /b "));
    const auto space = rest.rfind(' ');
    std::vector<std::string> sources;
    std::string list = rest.substr(0, space);
    for (size_t at = 0;;) {
        const auto plus = list.find('+', at);
        // With no further plus sign, npos - at is still larger than what remains, so substr takes
        // the last name up to the end.
        sources.push_back(list.substr(at, plus - at));
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    return { sources, rest.substr(space + 1) };
}

} // namespace

TEST(TextFiles, BatchFileJoinsLongSetsInSteps)
{
    // 1,500 blocks of a 64-character name: one copy line would hold about 100,000 characters.
    const std::string stem(60, 'n');
    std::vector<std::string> blocks { stem + ".dos" };
    // Numbers are padded to three digits and grow beyond that: 7 gives .007, 42 gives .042 and
    // 1000 gives .1000.
    for (int n = 1; n < 1500; ++n)
        blocks.push_back(stem + (n < 1000 ? "." + std::string(n < 10 ? "00" : n < 100 ? "0" : "") : ".")
                         + std::to_string(n));
    const auto lines = BatLines(stem + ".avi", blocks, 1500, 1500, 0x20, "w");
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> joined;
    std::string step;
    size_t copies = 0;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 2047u) << line.substr(0, 40);
        if (line.rfind("@copy /b ", 0) != 0)
            continue;
        const auto [sources, target] = copyArguments(line);
        // The first copy line creates the step file from blocks alone; its target is the name that
        // all later lines must read first and write again.
        if (copies++ == 0) {
            step = target;
        } else {
            ASSERT_EQ(sources.front(), step) << "each later step appends to the step file";
        }
        EXPECT_EQ(target, step);
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), target), 0) << "a copy line writes into a block";
        // The counter has already moved on, so 1 means the first line, whose sources are all
        // blocks. Later lines start with the step file, which is skipped here; otherwise the
        // rebuilt list could not equal the blocks.
        joined.insert(joined.end(), sources.begin() + (copies == 1 ? 0 : 1), sources.end());
    }
    EXPECT_GT(copies, 1u);
    EXPECT_EQ(joined, blocks);
    EXPECT_EQ(step, stem + ".$$$");
    // The step file gets the target's name only after the last copy. Since ren does not replace an
    // existing file, the line before it must delete an old target.
    const auto ren = std::find(lines.begin(), lines.end(), "@ren " + step + " " + stem + ".avi");
    ASSERT_NE(ren, lines.end());
    EXPECT_EQ(*(ren - 1), "@if exist " + stem + ".avi del " + stem + ".avi");
    EXPECT_EQ(*(ren + 1), "@attrib -R -H -S +A " + stem + ".avi");
    // Every block is looked for before the first copy, and a file of the step's name stops the
    // join instead of being overwritten.
    const auto firstJoin = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("@copy /b ", 0) == 0; });
    EXPECT_EQ(std::count_if(lines.begin(), firstJoin, [](const std::string& l) { return l.rfind("@if not exist ", 0) == 0; }),
              1500);
    EXPECT_NE(std::find(lines.begin(), firstJoin,
                        "@if exist " + step + " echo The file " + step
                            + " is in the way of the join; nothing was united.&goto talvostop"),
              firstJoin);

    // The one copy line of the plain form up to the limit, steps one character past it.
    const std::string first(1000, 'p');
    // The line adds up as 9 for "@copy /b ", 1004 for the first name, 1 for the plus, 1031 for the
    // second name and 2 for " a": 2047. A fill of 1028 makes it 2048. Attributes 0 keep the copy
    // or ren line last, where back() finds it.
    for (const auto& [fill, oneLine] : { std::pair { size_t(1027), true }, std::pair { size_t(1028), false } }) {
        const std::vector<std::string> two { first + ".dos", std::string(fill, 'q') + ".001" };
        const auto set = BatLines("a", two, 2, 2, 0, "w");
        const auto copyLines = std::count_if(set.begin(), set.end(),
                                             [](const std::string& l) { return l.rfind("@copy /b ", 0) == 0; });
        if (oneLine) {
            ASSERT_EQ(set.back().size(), 2047u);
            EXPECT_EQ(set.back(), "@copy /b " + two[0] + "+" + two[1] + " a");
        } else {
            EXPECT_EQ(copyLines, 2) << fill;
            // The target is "a", yet the step file is called after the first block.
            EXPECT_EQ(set.back(), "@ren " + std::string(1000, 'p') + ".$$$ a");
        }
    }
    // A step's line takes names up to the limit itself: eight 204-character names, then one of
    // 193 that ends the first line at exactly 2,047 characters.
    const std::string wide(200, 's');
    // The sum is 9 + 8 * 204 + 193 for the names, 8 plus signs, 1 space and 204 for the step file
    // as target: 2047. The tenth name makes sure that blocks remain after the full line.
    std::vector<std::string> full { wide + ".dos" };
    for (int n = 1; n <= 7; ++n)
        full.push_back(wide + ".00" + std::to_string(n));
    full.push_back(std::string(189, 'x') + ".008");
    full.push_back(wide + ".009");
    const auto stepped = BatLines("t", full, 10, 10, 0, "w");
    const auto firstCopy = std::find_if(stepped.begin(), stepped.end(),
                                        [](const std::string& l) { return l.rfind("@copy /b ", 0) == 0; });
    ASSERT_NE(firstCopy, stepped.end());
    EXPECT_EQ(firstCopy->size(), 2047u);
    EXPECT_EQ(copyArguments(*firstCopy).first.back(), full[8]);
    // One character more, and that name opens the next step.
    full[8] = std::string(190, 'x') + ".008";
    const auto past = BatLines("t", full, 10, 10, 0, "w");
    const auto pastCopy = std::find_if(past.begin(), past.end(), [](const std::string& l) { return l.rfind("@copy /b ", 0) == 0; });
    ASSERT_NE(pastCopy, past.end());
    EXPECT_LE(pastCopy->size(), 2047u);
    EXPECT_EQ(copyArguments(*pastCopy).first.back(), full[7]);

    // A step file never takes the original's own name.
    const auto clash = BatLines(first + ".$$$", { first + ".dos", std::string(1028, 'q') + ".001" }, 2, 2, 0, "w");
    // The usual step name would be the target itself here, so the ending changes from .$$$ to
    // .$$~.
    EXPECT_EQ(clash.back(), "@ren " + first + ".$$~ " + first + ".$$$");
}

TEST(TextFiles, BatchFileNamesOutsideAscii)
{
    const auto lines = BatLines("Grüße.doc", { "Grüße.dos", "Grüße.001" }, 2, 10, 0x20, "w");
    ASSERT_FALSE(lines.empty());
    const std::string text = JoinCrLf(lines);
    // The console switches to code page 850 before the first name and back at the end.
    EXPECT_EQ(lines[2], "@chcp 850 >nul");
    // In code page 850 ü is 81 and ß is E1. The literals are split after \xE1 because the e that
    // follows is a hex digit and would be read as part of the escape.
    EXPECT_NE(text.find("@copy /b Gr\x81\xE1" "e.dos+Gr\x81\xE1" "e.001 Gr\x81\xE1" "e.doc\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("@echo Uniting file Gr\x81\xE1" "e.doc from blocks\r\n"), std::string::npos);
    EXPECT_EQ(lines.back(), "@set talvocp=");
    // C3 is the first UTF-8 byte of both ü and ß, so one left anywhere would mean a name that was
    // not converted.
    EXPECT_EQ(text.find("\xC3"), std::string::npos) << "no UTF-8 left";
    EXPECT_EQ(BatLines("a.doc", { "a.dos" }, 1, 1, 0x20, "w")[1], "@echo.") << "plain names switch nothing";
    EXPECT_EQ(BatLines("a.doc", { "Grüße.dos", "Grüße.001" }, 2, 10, 0x20, "w")[2], "@chcp 850 >nul")
        << "names outside ASCII among the blocks' alone switch too";

    // Characters code page 850 lacks, and bytes that are no UTF-8.
    for (const std::string name : { "Прага.doc", "cost €.xls", "a\xFF.doc" })
        EXPECT_TRUE(BatLines(name, { "a.dos" }, 1, 1, 0x20, "w").empty()) << name;
}
