// Where the program finds its window module and stubs: beside itself in a build, in its
// private library folder once installed.
#include "ProgramFiles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

enum class Entry { None, File, Folder };

struct LookupCase {
    const char* name;
    Entry beside;           // what lies beside the program under the name
    Entry installed;        // what lies in the private library folder under the name
    const char* expected;   // "beside", "installed" or "" for none
};

class ProgramFileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ProgramFileLookup, FindsTheFileWhereItLies)
{
    const LookupCase& c = GetParam();
    TempDir prefix;
    const std::filesystem::path bin = prefix.path() / "bin";
    const std::filesystem::path lib = prefix.path() / TALVO_INSTALL_PRIVATEDIR;
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(lib);
    const std::string name = "talvostub.exe";
    auto place = [&](const std::filesystem::path& folder, Entry entry) {
        if (entry == Entry::Folder)
            std::filesystem::create_directory(folder / name);
        else if (entry == Entry::File)
            WriteFile((folder / name).string(), "stub");
    };
    place(bin, c.beside);
    place(lib, c.installed);

    const std::string found = FindProgramFile(bin.string(), name);
    // The folder may be given with its "/" as well.
    EXPECT_EQ(FindProgramFile(bin.string() + "/", name), found);
    if (std::string(c.expected).empty()) {
        EXPECT_EQ(found, "");
        return;
    }
    const std::filesystem::path where = std::string(c.expected) == "beside" ? bin : lib;
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(found).parent_path(), where)) << found;
    EXPECT_EQ(std::filesystem::path(found).filename(), name);
}

INSTANTIATE_TEST_SUITE_P(Places, ProgramFileLookup,
                         testing::Values(LookupCase { "BesideOnly", Entry::File, Entry::None, "beside" },
                                         LookupCase { "InstalledOnly", Entry::None, Entry::File, "installed" },
                                         LookupCase { "BesideWinsOverInstalled", Entry::File, Entry::File, "beside" },
                                         LookupCase { "FolderBesideIsNoFile", Entry::Folder, Entry::File, "installed" },
                                         LookupCase { "Nowhere", Entry::None, Entry::None, "" },
                                         LookupCase { "FoldersOnly", Entry::Folder, Entry::Folder, "" }),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

} // namespace
