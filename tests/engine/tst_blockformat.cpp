#include "BlockFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(Headers, Version11BytesAndRoundTrip)
{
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
    EXPECT_EQ(JoinCrLf(WspLines(".avi", 3, 3000000)), "avi\r\n3\r\n3000000\r\n");
    EXPECT_EQ(JoinCrLf(WspLines("", 1, 0)), "\r\n1\r\n0\r\n");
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
        "@pause",
        "@copy /b movie.dos+movie.001+movie.002 movie.avi",
        "@attrib -R -H -S +A movie.avi",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(BatLines("a", { "a.001" }, 1, 1, 0, "w").size(), 11u) << "no attrib line for attributes 0";
    EXPECT_EQ(BatLines("a", { "a.001" }, 1, 1, 0x27, "w").back(), "@attrib +R +H +S +A a");
}

TEST(TextFiles, BatchFileNeverRunsAName)
{
    const auto lines = BatLines("a&b (1)%x%.avi", { "a&b (1)%x%.001", "a&b (1)%x%.002" }, 2, 10, 0x20, "w");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[5], "@echo Uniting file a^&b ^(1^)%%x%%.avi from blocks");
    EXPECT_EQ(lines[10], "@copy /b \"a&b (1)%%x%%.001\"+\"a&b (1)%%x%%.002\" \"a&b (1)%%x%%.avi\"");
    EXPECT_EQ(lines[11], "@attrib -R -H -S +A \"a&b (1)%%x%%.avi\"");

    // Names no batch file can hold: a line break would start a new command.
    EXPECT_TRUE(BatLines("x\r\ndel *.avi", { "x.001" }, 1, 1, 0x20, "w").empty());
    EXPECT_TRUE(BatLines("a\"b.avi", { "a.001" }, 1, 1, 0x20, "w").empty());
    EXPECT_TRUE(BatLines("a.avi", { "a\n.001" }, 1, 1, 0x20, "w").empty());
}
