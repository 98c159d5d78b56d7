// The file a unite grows before it takes the original's name: it never shows under a name of
// its own where the file system can keep it unnamed, and it takes its final name whole.
#include "FileLayer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(TemporaryFile, GrowsUnnamedAndTakesItsNameWhole)
{
    TempDir dir;
    const std::string target = dir / "movie.avi";
    for (const bool replace : { false, true }) {
        if (replace)
            WriteFile(target, "the file that was there");
        {
            TFile file = TFile::CreateTemporaryFor(target);
            if (!file.unnamed())
                GTEST_SKIP() << "the file system of " << dir.path() << " keeps no unnamed files (O_TMPFILE)";
            file.writeAll("whole", 5);
            EXPECT_EQ(dir.names().size(), replace ? 1u : 0u) << "a name showed before the file was whole";
            PutInPlace(file, target, replace);
            EXPECT_FALSE(file.isOpen());
        }
        EXPECT_EQ(ReadFile(target), "whole");
        EXPECT_EQ(dir.names(), std::vector<std::string> { "movie.avi" });
    }

    // Without replace, a file that appeared meanwhile stays, and the new one leaves no trace.
    {
        TFile file = TFile::CreateTemporaryFor(target);
        file.writeAll("newer", 5);
        WriteFile(target, "appeared meanwhile");
        try {
            PutInPlace(file, target, false);
            ADD_FAILURE() << "an existing file was replaced";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.kind(), EFileError::Kind::Exists);
        }
    }
    EXPECT_EQ(ReadFile(target), "appeared meanwhile");
    EXPECT_EQ(dir.names(), std::vector<std::string> { "movie.avi" });

    // Given up before it was whole: nothing is left.
    {
        TFile file = TFile::CreateTemporaryFor(dir / "other.bin");
        file.writeAll("part", 4);
    }
    EXPECT_EQ(dir.names(), std::vector<std::string> { "movie.avi" });
}
