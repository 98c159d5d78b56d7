// The stub's decisions in both roles, on sets written by the full engine with the built stub,
// through a recording front end: the launcher's question and copy, the set's figures, the
// unite from the set's data to the result and its verdict, and next-disk requests.
#include "StubCopy.h"
#include "StubCore.h"
#include "StubPlatform.h"
#include "StubSets.h"
#include "StubTerminal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs TStubCore on real block sets in temporary folders, with FakeUi in place of a window. The
// fake gives preset answers and logs questions, messages, progress and program starts; a test
// makes its call and then compares these logs, the verdict and the files on disk. Stub joins a
// FakeUi to a core that has already read its set, while the launcher test builds its core without
// parameters. HOME, the XDG variables, the current folder and g_stubCopyWritten belong to the
// whole process, so tests that change them put them back. The last tests call the destination,
// terminal text and platform functions directly.
struct Message {
    TMessageIcon icon;
    std::string caption;
    std::string text;
};

class FakeUi : public TStubUi {
public:
    bool answerYes = false;
    bool startSucceeds = true;
    // Answers a next-disk dialog; without it the dialog is aborted.
    std::function<bool(const std::string& message, std::string& path)> onNextDisk;

    std::vector<std::string> questions;   // "caption|text"
    std::vector<Message> messages;
    std::vector<std::vector<std::string>> started;   // program followed by its arguments
    std::vector<int64_t> positions;
    int64_t lastMaximum = -1;
    int dialogsShown = 0;

    bool askYesNo(const std::string& caption, const std::string& text) override
    {
        questions.push_back(caption + "|" + text);
        return answerYes;
    }
    void showMessage(TMessageIcon icon, const std::string& caption, const std::string& text) override
    {
        messages.push_back({ icon, caption, text });
    }
    bool askNextDisk(const std::string& message, std::string& path) override
    {
        ++dialogsShown;
        // Without a callback the && stops early: the answer is false and path stays as the core
        // passed it.
        return onNextDisk && onNextDisk(message, path);
    }
    void setProgress(int64_t position, int64_t maximum) override
    {
        // Positions are kept in call order, so tests can check that the bar only grows and that it
        // goes back to 0 at the end.
        positions.push_back(position);
        lastMaximum = maximum;
    }
    // A program given as an inherited descriptor is recorded as the file behind it.
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override
    {
        std::vector<std::string> call { program };
        // rfind from position 0 matches at the start of the text only. The link is read during the
        // call because an entry under /proc/self/fd exists only while its descriptor is open.
        if (program.rfind("/proc/self/fd/", 0) == 0)
            call[0] = fs::read_symlink(program).string();
        call.insert(call.end(), arguments.begin(), arguments.end());
        started.push_back(call);
        return startSucceeds;
    }
};

// lstat reports a symbolic link itself, not its target. A missing path gives 0, which has no
// permission bits and so fails the S_IXUSR check.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Gives the stub as the program and the first block as its one parameter. That parameter puts the
// core in the uniting role; the launcher test passes an empty list instead.
TStubProgram uniting(const std::string& first)
{
    TStubProgram program;
    program.ImageFile = kStub;
    program.FileName = kStub;
    program.Params = { first };
    return program;
}

// ui is declared ahead of core because members are built in that order and destroyed in reverse:
// the core is given a reference to ui and must not outlive it.
struct Stub {
    FakeUi ui;
    std::unique_ptr<TStubCore> core;
    // readSet() runs in the constructor, so messages about an unreadable set are in ui.messages
    // before a test makes its first call.
    explicit Stub(const std::string& first) : core(std::make_unique<TStubCore>(uniting(first), ui)) { core->readSet(); }
};

void setEnv(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

} // namespace

// Selects the one condition that sets a launcher case apart. The values from CopyModeChanged on
// act through the hook that copyChange returns; the others are prepared on disk, in the
// environment or in the fake before the launcher runs.
enum class CacheSetup {
    Fresh, PlainStub, PlantedLink, LinkedFolder, FolderOthersWrite, FolderGroupWrites, FolderOthersRead,
    StartFails, GroupWritableCache, RuntimeFolder, GroupWritableRuntime, RelativeRuntime, RelativeCache,
    ForeignFolder, NoImage,
    CopyModeChanged, CopySetUserId, CopyByteChanged, CopyGrown, CopyGivenAway
};

namespace {

// What happens to the launcher's copy between its writing and its check, as another process of
// the user could do it.
void (*copyChange(CacheSetup setup))(const std::string&)
{
    // The lambdas capture nothing, so they convert to the plain function pointer that
    // g_stubCopyWritten takes. nullptr means that the copy is left alone.
    switch (setup) {
    // The content and the owner's execute bit stay as they were, so the case still expects a
    // whole, executable copy on disk, but no start.
    case CacheSetup::CopyModeChanged: return [](const std::string& copy) { ::chmod(copy.c_str(), 0750); };
    case CacheSetup::CopySetUserId: return [](const std::string& copy) { ::chmod(copy.c_str(), 04700); };
    case CacheSetup::CopyByteChanged:
        // Flipping one bit in the middle keeps the length, so only a comparison of the content can
        // notice the change.
        return [](const std::string& copy) {
            std::string bytes = ReadFile(copy);
            bytes[bytes.size() / 2] ^= 1;
            WriteFile(copy, bytes);
        };
    // The first bytes stay equal to the stub, so a check that reads no further than the image's
    // length would miss the extra byte.
    case CacheSetup::CopyGrown: return [](const std::string& copy) { WriteFile(copy, ReadFile(copy) + "x"); };
    case CacheSetup::CopyGivenAway: return [](const std::string& copy) { (void)!::chown(copy.c_str(), 65534, 65534); };
    default: return nullptr;
    }
}

} // namespace

TEST(StubLauncher, AsksCopiesAndStartsTheCheckedCopy)
{
    // writesCopy tells whether the file at the copy's path equals the stub afterwards, and starts
    // whether a start was tried. "copy does not start" therefore has starts true and showsError
    // true.
    struct Case {
        const char* name;
        CacheSetup setup;
        bool answerYes, asks, writesCopy, starts, showsError;
    };
    // A vector and not an array, because the cases that need root are added below.
    std::vector<Case> cases = {
        { "plain stub", CacheSetup::PlainStub, true, false, false, false, false },
        { "answered No", CacheSetup::Fresh, false, true, false, false, false },
        { "answered Yes", CacheSetup::Fresh, true, true, true, true, false },
        { "planted link", CacheSetup::PlantedLink, true, true, true, true, false },
        { "linked folder", CacheSetup::LinkedFolder, true, true, false, false, true },
        // The folder's own write bits, each alone; reading is no threat.
        { "folder others write", CacheSetup::FolderOthersWrite, true, true, false, false, true },
        { "folder group writes", CacheSetup::FolderGroupWrites, true, true, false, false, true },
        { "folder others read", CacheSetup::FolderOthersRead, true, true, true, true, false },
        { "copy does not start", CacheSetup::StartFails, true, true, true, true, true },
        // A cache folder made with umask 002 is the norm on many systems; what runs is the
        // checked copy's descriptor, so it is accepted.
        { "cache folder 0775", CacheSetup::GroupWritableCache, true, true, true, true, false },
        { "runtime folder", CacheSetup::RuntimeFolder, true, true, true, true, false },
        // A runtime folder others can write to is passed over for the cache folder, and so is a
        // relative one; a relative cache folder gives way to ~/.cache.
        { "runtime folder group writes", CacheSetup::GroupWritableRuntime, true, true, true, true, false },
        { "relative runtime folder", CacheSetup::RelativeRuntime, true, true, true, true, false },
        { "relative cache folder", CacheSetup::RelativeCache, true, true, true, true, false },
        // A copy changed after it was written is not started: not its mode, not a byte of it.
        { "copy's mode changed", CacheSetup::CopyModeChanged, true, true, true, false, true },
        { "copy made set-user-ID", CacheSetup::CopySetUserId, true, true, true, false, true },
        { "a byte of the copy changed", CacheSetup::CopyByteChanged, true, true, false, false, true },
        { "copy a byte longer", CacheSetup::CopyGrown, true, true, false, false, true },
        // A program that is no image: no question, an error.
        { "no program image", CacheSetup::NoImage, true, false, false, false, true },
    };
    // Giving a file to another user needs root, so these two cases run only then.
    if (::geteuid() == 0) {
        cases.push_back({ "folder of another user", CacheSetup::ForeignFolder, true, true, false, false, true });
        cases.push_back({ "copy given to another user", CacheSetup::CopyGivenAway, true, true, true, false, true });
    }

    TempDir setDir;
    WriteFile(setDir / "report.doc", PatternBytes(10000, 1));
    // A block size of 1 << 30, which is 1073741824 bytes, is far more than the stub and 10000
    // bytes of data need, so the whole set is the single file report.exe.
    const std::string block = makeSet(setDir / "report.doc", setDir.path().string(), 1 << 30);
    ASSERT_EQ(fs::path(block).filename(), "report.exe");
    const std::string junk = setDir / "junk.exe";
    WriteFile(junk, PatternBytes(5000, 9));

    // Relative folders are taken against the home folder, where they would be found.
    const fs::path before = fs::current_path();
    const char* oldHome = std::getenv("HOME");
    // Copied into a string at once, because the pointer from getenv may no longer hold after
    // setenv changes the variable.
    const std::string savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        fs::current_path(home.path());
        setEnv("HOME", home.path().string());
        const std::string runtime = home / "runtime";
        // The folder that the launcher is expected to choose. The two cases with a refused runtime
        // folder fall through to home / "cache", so a copy put under runtime by mistake would be
        // missing from the expected path.
        const std::string cache = c.setup == CacheSetup::RuntimeFolder ? runtime
            : c.setup == CacheSetup::RelativeCache                     ? home / ".cache"
                                                                       : home / "cache";
        const std::string folder = cache + "/talvostub";
        const std::string copy = folder + "/talvostub.exe";
        const std::string victim = home / "victim";
        // The relative "cache" would name home / "cache" if it were used, since home is the
        // current folder. The copy is expected under home / ".cache", so the two outcomes can be
        // told apart.
        setEnv("XDG_CACHE_HOME", c.setup == CacheSetup::RelativeCache ? "cache" : home / "cache");
        if (c.setup == CacheSetup::RuntimeFolder || c.setup == CacheSetup::GroupWritableRuntime
            || c.setup == CacheSetup::RelativeRuntime) {
            fs::create_directories(runtime);
            // The mode is set by chmod because the mode of a newly made folder depends on the
            // umask.
            ASSERT_EQ(::chmod(runtime.c_str(), c.setup == CacheSetup::GroupWritableRuntime ? 0770 : 0700), 0);
            setEnv("XDG_RUNTIME_DIR", c.setup == CacheSetup::RelativeRuntime ? "runtime" : runtime);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        // The victim file and the folder "elsewhere" are what the planted links point to. Both are
        // checked after the run, so a write that followed a link would show.
        WriteFile(victim, "keep me");
        fs::create_directories(home / "elsewhere");
        if (c.setup == CacheSetup::PlantedLink) {
            fs::create_directories(folder);
            // The folder gets mode 0700, so nothing but the link in the copy's place is unusual.
            // The case expects a regular file there afterwards and an unchanged victim.
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
            fs::create_symlink(victim, copy);
        } else if (c.setup == CacheSetup::LinkedFolder) {
            fs::create_directories(cache);
            fs::create_directory_symlink(home / "elsewhere", folder);
        } else if (c.setup == CacheSetup::GroupWritableCache) {
            fs::create_directories(cache);
            ASSERT_EQ(::chmod(cache.c_str(), 0775), 0);
        } else if (c.setup == CacheSetup::ForeignFolder) {
            // Another user's folder, with that user's program in it, in a cache anyone can write.
            fs::create_directories(folder);
            WriteFile(copy, "#!/bin/sh\necho foreign\n");
            ASSERT_EQ(::chmod(cache.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
            ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        } else if (c.setup == CacheSetup::FolderOthersWrite || c.setup == CacheSetup::FolderGroupWrites
                   || c.setup == CacheSetup::FolderOthersRead) {
            fs::create_directories(folder);
            // 0703 lets others write but not the group, 0730 the group but not others, and 0755
            // neither. Each refused case thus rests on a single write bit.
            const mode_t mode = c.setup == CacheSetup::FolderOthersWrite ? 0703
                : c.setup == CacheSetup::FolderGroupWrites                ? 0730
                                                                          : 0755;
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        // Must be set before runLauncher(), which calls it between writing and checking the copy.
        // It is cleared right after the call, ahead of the checks, so that no later test inherits
        // it.
        g_stubCopyWritten = copyChange(c.setup);

        // The bare stub has no set behind it and ends without a question or an error. The junk
        // file has no program image and ends with an error.
        const std::string program = c.setup == CacheSetup::PlainStub ? kStub
            : c.setup == CacheSetup::NoImage                         ? junk
                                                                     : block;
        FakeUi ui;
        ui.answerYes = c.answerYes;
        ui.startSucceeds = c.setup != CacheSetup::StartFails;
        TStubCore core(TStubProgram { program, program, {} }, ui);

        EXPECT_TRUE(core.isLauncher());
        // The image size is the length of the stub at the front of the block, not the length of
        // the block, which also holds the header and the data.
        EXPECT_EQ(core.ImageSize, c.setup == CacheSetup::NoImage ? 0 : stubLength());
        // True only when a start was tried and succeeded. In the StartFails case this is true &&
        // false: the copy is written and the start recorded, yet the result is false.
        EXPECT_EQ(core.runLauncher(), c.starts && ui.startSucceeds);
        g_stubCopyWritten = nullptr;
        EXPECT_EQ(ui.questions, c.asks ? std::vector<std::string> { "Talvo unite|Do you want to process the file 'report.exe'?" }
                                       : std::vector<std::string> {});
        // symlink_status does not follow links, so a link to a file with the right content does
        // not count as the copy. The && also keeps ReadFile away from a copy that is not there.
        const bool copyIsStub = fs::is_regular_file(fs::symlink_status(copy)) && ReadFile(copy) == ReadFile(kStub);
        EXPECT_EQ(copyIsStub, c.writesCopy);
        if (c.writesCopy) {
            EXPECT_TRUE(modeOf(copy) & S_IXUSR);
            // A folder the launcher makes must be 0700. One that was there with 0755 must keep
            // that mode: it is accepted as it is and not tightened.
            EXPECT_EQ(modeOf(folder) & 0777, mode_t(c.setup == CacheSetup::FolderOthersRead ? 0755 : 0700));
            // The copy is the only entry, so no temporary file may be left beside it.
            EXPECT_EQ(TempDir::names(folder), std::vector<std::string> { "talvostub.exe" });
        }
        // The copy gets the block's path as its only argument, which is what puts the started
        // program in the uniting role.
        const auto expectedStarts = c.starts ? std::vector<std::vector<std::string>> { { copy, block } }
                                             : std::vector<std::vector<std::string>> {};
        EXPECT_EQ(ui.started, expectedStarts);
        ASSERT_EQ(ui.messages.size(), c.showsError ? 1u : 0u);
        if (c.showsError) {
            EXPECT_EQ(ui.messages.front().caption, "Error");
        }
        EXPECT_EQ(ReadFile(victim), "keep me");
        EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
        // Without a question, or after No, not even the folder may appear. The test does not
        // create it in these cases, so its existence would be the launcher's doing.
        if (!c.asks || !c.answerYes) {
            EXPECT_FALSE(fs::exists(folder));
        }
    }
    // The loop leaves the process in the last case's home folder with changed variables, and later
    // tests run in the same process.
    fs::current_path(before);
    setEnv("HOME", savedHome);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(StubSetView, ShowsTheFiguresOfTheSet)
{
    struct Case {
        const char* name;
        int64_t size;
        std::string comment, separator, sizeText, extText, commentText;
    };
    const std::string none = StubText::NoFileSelected;
    // A set without a comment shows an empty comment box, not "no file selected".
    const Case cases[] = {
        { "report.doc", 1457664, "first line\r\nsecond line\rthird", ",", "1,457,664 bytes", ".doc",
          "first line\nsecond line\nthird" },
        { "report", 5000, "", ",", "5,000 bytes", none, "" },
        // The engine's texts are UTF-8 and reach the front end as they are.
        { "Grüße.txt", 999, "Grüße – 東京", "\xc2\xa0", "999 bytes", ".txt", "Grüße – 東京" },
        { "year.bin", 1000, "", "", "1000 bytes", ".bin", "" },
        { "thin.bin", 1000, "", ".", "1.000 bytes", ".bin", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir / c.name;
        WriteFile(source, PatternBytes(c.size, 2));
        // The shown text stands for "no extension" in the table; the header length needs the real,
        // empty extension.
        const std::string ext = c.extText == none ? "" : c.extText;
        // The first block has room for its header and 400000 bytes of data.
        const int64_t blockSize = headerLength(ext, c.comment) + 400000;
        // Rounds up, with the header counted as part of the bytes to split. For 5000 bytes and a
        // header of H bytes, the block is H + 400000 and the sum H + 5000 fits in it, so the
        // result is 1.
        const int64_t blocks = (c.size + headerLength(ext, c.comment) + blockSize - 1) / blockSize;
        const std::string first = makeSet(source, dir / "set", blockSize, c.comment);

        FakeUi ui;
        TStubProgram program = uniting(first);
        // The separator must be in the program before the core is built from it, which is why this
        // test does not use Stub.
        program.ThousandsSeparator = c.separator;
        TStubCore core(program, ui);
        EXPECT_FALSE(core.isLauncher());
        core.readSet();
        const TStubSetView& v = core.view();
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(v.Caption, c.name);
        EXPECT_EQ(v.Total, std::to_string(blocks));
        EXPECT_TRUE(v.TotalKnown);
        // The separator goes between groups of three digits: 1457664 becomes "1,457,664" and 999
        // needs none. It may be longer than one byte, as the UTF-8 no-break space is, and an empty
        // one gives "1000".
        EXPECT_EQ(v.Size, c.sizeText);
        EXPECT_EQ(v.Ext, c.extText);
        EXPECT_EQ(v.ExtKnown, c.extText != none);
        // Both "\r\n" and a lone "\r" come out as a single "\n", so the first case shows three
        // lines without an empty one between them.
        EXPECT_EQ(v.Comment, c.commentText);
        EXPECT_EQ(v.CommentKnown, !c.commentText.empty());
        // The bar counts 100 steps for a block, whatever the block's size.
        EXPECT_EQ(v.BarMaximum, blocks * 100);
    }
}

TEST(StubSetView, FileWithoutSetShowsNothing)
{
    struct Case {
        const char* name;
        // When exists is false, an ordinary file is not made: the path is then either missing or,
        // with fifo, a named pipe that has no writer.
        bool exists, fifo;
        std::string caption;
    };
    const Case cases[] = {
        { "no signature behind the image", true, false, "junk" },
        { "file cannot be opened", false, false, "" },
        // Opening a FIFO for reading would wait for a writer before any window shows.
        { "FIFO", false, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string junk = dir / "junk.exe";
        if (c.exists)
            WriteFile(junk, PatternBytes(stubLength() + 5000, 3));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(junk.c_str(), 0600), 0);
        }
        Stub stub(junk);
        const TStubSetView& v = stub.core->view();
        EXPECT_EQ(v.Caption, c.caption);
        // The comment is left out of this loop because it stays empty, while these three fields
        // show the "no file selected" text.
        for (const auto& [text, known] : { std::pair { v.Total, v.TotalKnown }, { v.Size, v.SizeKnown },
                                           { v.Ext, v.ExtKnown } }) {
            EXPECT_EQ(text, StubText::NoFileSelected);
            EXPECT_FALSE(known);
        }
        EXPECT_EQ(v.Comment, "");
        EXPECT_FALSE(v.CommentKnown);
        // A readable file without a set is passed over in silence. One that cannot be opened, the
        // FIFO included, gives one message that names its path.
        ASSERT_EQ(stub.ui.messages.size(), c.exists ? 0u : 1u);
        if (!c.exists) {
            EXPECT_NE(stub.ui.messages.front().text.find(junk), std::string::npos);
        }
    }
}

TEST(StubUnite, FiveBlocksIntoANewNestedFolderPastAStrayBlock)
{
    TempDir dir;
    const int64_t blockSize = headerLength(".doc", {}) + 20000;
    // Header and data together fill four blocks and half of a fifth. The header is taken off here
    // because the split adds it in front of the data.
    const std::string original = PatternBytes(4 * blockSize + blockSize / 2 - headerLength(".doc", {}), 4);
    WriteFile(dir / "report.doc", original);
    const std::string first = makeSet(dir / "report.doc", dir / "set", blockSize);
    // A file named like a sixth block is no part of the set.
    WriteFile(dir / "set/report.005", "stray");

    Stub stub(first);
    EXPECT_EQ(stub.core->view().Total, "5");
    EXPECT_EQ(stub.core->view().BarMaximum, 500);
    // Neither "new" nor "deeper" exists yet, so the unite has to make both levels.
    const std::string destination = dir / "new/deeper";
    EXPECT_EQ(stub.core->unite(destination), TStubVerdict::Completed);

    const std::string united = destination + "/report.doc";
    EXPECT_TRUE(SameBytes(ReadFile(united), original));
    EXPECT_EQ(stub.core->UnitedFile(), united);
    EXPECT_EQ(stub.ui.dialogsShown, 0);
    ASSERT_EQ(stub.ui.messages.size(), 1u);
    EXPECT_EQ(stub.ui.messages.front().icon, TMessageIcon::Information);
    EXPECT_EQ(stub.ui.messages.front().caption, "Uniting is completed");
    EXPECT_EQ(stub.ui.messages.front().text, "Uniting of the file '" + united + "' from blocks is completed.");
    ASSERT_GE(stub.ui.positions.size(), 2u);
    // The last position but one is the full bar, 5 blocks of 100 steps; the final 0 empties it
    // again.
    EXPECT_EQ(stub.ui.positions.end()[-2], 500);
    EXPECT_EQ(stub.ui.positions.back(), 0);
    EXPECT_EQ(stub.ui.lastMaximum, 500);
}

TEST(StubUnite, ThousandBlocksKeepTheBarInRange)
{
    // Blocks smaller than the stub: the first block holds the stub and header only, and 999
    // full blocks of data follow it.
    TempDir dir;
    const int64_t blockSize = 4096;
    // 999 blocks of 4096 bytes are 4091904 bytes of data. Together with the block that holds the
    // stub this makes 1000 blocks, and so a bar maximum of 100000.
    const std::string original = PatternBytes(999 * blockSize, 5);
    WriteFile(dir / "many.bin", original);
    const std::string first = makeSet(dir / "many.bin", dir / "set", blockSize);

    Stub stub(first);
    EXPECT_EQ(stub.core->view().Total, "1000");
    const int64_t maximum = stub.core->view().BarMaximum;
    EXPECT_EQ(maximum, 100000);
    EXPECT_EQ(stub.core->unite(dir / "out"), TStubVerdict::Completed);

    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/many.bin"), original));
    std::vector<int64_t> positions = stub.ui.positions;
    ASSERT_EQ(positions.back(), 0);
    // The closing 0 is checked and removed first, because it would break the ascending order
    // tested below.
    positions.pop_back();
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), maximum);
    // Staying in range is not enough, as a bar that hardly moves would also pass. It has to get
    // beyond 50000 of 100000.
    EXPECT_GT(positions.back(), maximum / 2);
}

// E-mail sized blocks, far smaller than the stub: the set has no empty block, the stub shows
// the count of the files written and its bar ends full.
TEST(StubUnite, BlocksSmallerThanTheStubMakeAWholeSet)
{
    TempDir dir;
    // The case depends on a stub larger than one block. With a smaller stub, data would fit into
    // the first block and the file list below would be different.
    ASSERT_GT(stubLength(), 102400);
    const std::string original = PatternBytes(300000, 6);
    WriteFile(dir / "mail.bin", original);
    const std::string first = makeSet(dir / "mail.bin", dir / "set", 102400);
    EXPECT_EQ(TempDir::names(dir.path() / "set"),
              (std::vector<std::string> { "mail.001", "mail.002", "mail.003", "mail.exe" }));
    // 300000 bytes fill two blocks of 102400 and leave 95200 for the third. With mail.exe that
    // makes the four blocks the stub must show.
    EXPECT_EQ(fs::file_size(dir / "set/mail.003"), 300000u - 2 * 102400u);

    Stub stub(first);
    EXPECT_EQ(stub.core->view().Total, "4");
    EXPECT_EQ(stub.core->unite(dir / "out"), TStubVerdict::Completed);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/mail.bin"), original));
    ASSERT_GE(stub.ui.positions.size(), 2u);
    EXPECT_EQ(stub.ui.positions.end()[-2], stub.core->view().BarMaximum);
}

TEST(StubUnite, MissingBlockIsAskedFor)
{
    for (const bool browseToBlock : { false, true }) {
        SCOPED_TRACE(browseToBlock ? "block found elsewhere" : "refused");
        TempDir dir;
        const int64_t blockSize = headerLength(".doc", {}) + 20000;
        // The total with the header is two full blocks and 100 bytes, so the third block,
        // report.002, holds the last 100 bytes of data.
        const std::string original = PatternBytes(2 * blockSize + 100 - headerLength(".doc", {}), 6);
        WriteFile(dir / "report.doc", original);
        const std::string first = makeSet(dir / "report.doc", dir / "set", blockSize);
        fs::create_directories(dir / "disk3");
        const std::string moved = dir / "disk3/report.002";
        fs::rename(dir / "set/report.002", moved);

        std::string request;
        Stub stub(first);
        // The request is noted before path is changed, so it holds the place where the core looked
        // for the block. Changing path together with true is how the front end points the core to
        // another file.
        stub.ui.onNextDisk = [&](const std::string& message, std::string& path) {
            request = message + "|" + path;
            if (browseToBlock)
                path = moved;
            return browseToBlock;
        };
        const std::string united = dir / "out/report.doc";
        // The destination ends with a slash, yet the united file's name below has only one slash
        // before report.doc.
        EXPECT_EQ(stub.core->unite(dir / "out/"),
                  browseToBlock ? TStubVerdict::Completed : TStubVerdict::Aborted);

        // Disks are counted from 1 with report.exe as the first, so report.002 is disk 3. The /
        // binds tighter than the +, so the path is joined before the text is put in front.
        EXPECT_EQ(request, "Please insert disk #3 of 3.|" + dir / "set/report.002");
        EXPECT_EQ(stub.core->Aborted, !browseToBlock);
        // Refusing the disk gives the aborted message alone; no error message comes before it.
        ASSERT_EQ(stub.ui.messages.size(), 1u);
        const Message& result = stub.ui.messages.front();
        if (browseToBlock) {
            EXPECT_EQ(result.caption, "Uniting is completed");
            EXPECT_TRUE(SameBytes(ReadFile(united), original));
        } else {
            EXPECT_EQ(result.icon, TMessageIcon::Warning);
            EXPECT_EQ(result.caption, "Uniting is aborted");
            EXPECT_EQ(result.text, "Uniting of the file '" + united + "' from blocks is aborted.");
            // The blocks before the missing one were there to be read, but no partial result may
            // stay under the united name.
            EXPECT_FALSE(fs::exists(united));
        }
    }
}

TEST(StubUnite, AbortedUniteOfASetWithRecoveryDataSaysWhatRebuildsIt)
{
    TempDir dir;
    const int64_t blockSize = headerLength(".doc", {}) + 20000;
    WriteFile(dir / "report.doc", PatternBytes(2 * blockSize, 7));
    const std::string first = makeSet(dir / "report.doc", dir / "set", blockSize);
    // The data is two blocks long and the header comes on top, so the set has a third block, and
    // this removes it.
    fs::remove(dir / "set/report.002");
    // Four bytes are enough here: the hint depends on the file beside the set, and this one could
    // not repair anything.
    WriteFile(dir / "set/report.par2", "PAR2");
    Stub stub(first);
    stub.ui.onNextDisk = [](const std::string&, std::string&) { return false; };
    EXPECT_EQ(stub.core->unite(dir / "out/"), TStubVerdict::Aborted);
    ASSERT_EQ(stub.ui.messages.size(), 1u);
    // The usual aborted text comes first and the hint follows after a line break. It names the
    // first block for one command and the recovery file for the other, both with their folders.
    EXPECT_EQ(stub.ui.messages.front().text,
              "Uniting of the file '" + dir / "out/report.doc" + "' from blocks is aborted.\nThe set has recovery data "
              "beside it ('report.par2'): a lost or damaged block can be rebuilt with 'talvosplit /repair " + first
                  + "' or 'par2 repair " + dir / "set/report.par2" + "'.");
}

TEST(StubUnite, FailedUniteIsReportedAborted)
{
    const char* cases[] = {
        "no set behind the image", "destination under a file", "united file would replace the first block",
        "last block cut short", "comment length grown",
    };
    for (const std::string c : cases) {
        SCOPED_TRACE(c);
        TempDir dir;
        std::string first;
        std::string destination = dir / "out";
        // These two cases need a set with data beyond its first block or with a changed header.
        // They also start with a file of the united name in the destination, which the failure
        // must leave as it was.
        const bool blocks = c == "last block cut short" || c == "comment length grown";
        if (c == "no set behind the image") {
            first = dir / "junk.exe";
            WriteFile(first, PatternBytes(stubLength() + 5000, 7));
        } else {
            // An original named report.exe unites under the name of its own first block.
            const bool self = c == "united file would replace the first block";
            const std::string source = dir / (self ? "report.exe" : "report.doc");
            WriteFile(source, PatternBytes(3000, 8));
            // With 1000 bytes of room after the header, 3000 bytes of data split into 1000 in
            // report.exe and 2000 in report.001. Cutting report.001 to 500 bytes then leaves 1500
            // missing.
            first = makeSet(source, dir / "set", blocks ? headerLength(".doc", {}) + 1000 : 1 << 30);
            if (self) {
                destination = dir / "set";
            } else if (c == "last block cut short") {
                fs::resize_file(dir / "set/report.001", 500);
            } else if (c == "comment length grown") {
                // The comment length is the last field of the header record.
                std::string bytes = ReadFile(first);
                // The set was made without a comment, so a length other than zero no longer agrees
                // with the bytes that follow the record.
                bytes[stubLength() + 32] = '\x40';
                bytes[stubLength() + 33] = '\x00';
                WriteFile(first, bytes);
            } else {
                // A regular file stands where a parent folder would have to be, so the destination
                // cannot be created.
                WriteFile(dir / "plain.txt", "x");
                destination = dir / "plain.txt/sub";
            }
            if (blocks) {
                fs::create_directories(destination);
                WriteFile(destination + "/report.doc", "precious");
            }
        }
        // Read after the damage was done, so the comparison below shows what the unite itself did
        // to the first block.
        const std::string firstBytes = ReadFile(first);

        // The user lets the unite replace the file that is there; a failed unite still keeps it.
        Stub stub(first);
        stub.ui.answerYes = true;
        EXPECT_EQ(stub.core->unite(destination), TStubVerdict::Aborted);
        // Only the two cases with a file in the way ask. Uniting over the set's own first block is
        // refused without a question, even though the user would say Yes.
        EXPECT_EQ(stub.ui.questions.size(), blocks ? 1u : 0u);

        const auto& messages = stub.ui.messages;
        // A failure gives two messages in this order: the error with its cause, then the aborted
        // notice.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages.at(0).icon, TMessageIcon::Error);
        EXPECT_EQ(messages.at(0).caption, "Error");
        EXPECT_EQ(messages.at(1).caption, "Uniting is aborted");
        EXPECT_TRUE(ReadFile(first) == firstBytes);
        if (blocks) {
            // The old file is the only entry, so no partly written file may remain next to it.
            EXPECT_EQ(TempDir::names(destination), std::vector<std::string> { "report.doc" });
        }
        if (fs::exists(destination + "/report.doc")) {
            EXPECT_EQ(ReadFile(destination + "/report.doc"), "precious");
        }
    }
}

TEST(StubUnite, BlankDestinationSaysNothingWasUnited)
{
    TempDir dir;
    WriteFile(dir / "report.doc", PatternBytes(1000, 1));
    Stub stub(makeSet(dir / "report.doc", dir / "set", 1 << 30));
    // The same core is asked three times: a blank destination leaves it ready for another try.
    for (const char* blank : { "", "   ", " \t " }) {
        SCOPED_TRACE(std::string("'") + blank + "'");
        stub.ui.messages.clear();
        EXPECT_EQ(stub.core->unite(blank), TStubVerdict::NotStarted);
        ASSERT_EQ(stub.ui.messages.size(), 1u);
        EXPECT_EQ(stub.ui.messages.front().icon, TMessageIcon::Warning);
        EXPECT_EQ(stub.ui.messages.front().text, "Nothing was united: no destination folder was given.");
    }
    EXPECT_TRUE(stub.ui.positions.empty());
    // A relative destination starts in the set's folder, so a blank one taken as a relative path
    // would have left its result here.
    EXPECT_EQ(TempDir::names(dir / "set"), std::vector<std::string> { "report.exe" });
}

TEST(StubUnite, AFileOfTheUnitedNameIsReplacedOnlyOnYes)
{
    enum class There { Nothing, File, LinkToFile, DanglingLink, Folder };
    struct Case {
        const char* name;
        There there;
        bool answerYes;
        // asks is apart from answerYes because a folder of that name brings no question, although
        // the fake would answer Yes.
        bool asks;
        TStubVerdict verdict;
    };
    const Case cases[] = {
        { "nothing there", There::Nothing, false, false, TStubVerdict::Completed },
        { "file kept on No", There::File, false, true, TStubVerdict::NotStarted },
        { "file replaced on Yes", There::File, true, true, TStubVerdict::Completed },
        { "link kept on No", There::LinkToFile, false, true, TStubVerdict::NotStarted },
        // The link is replaced, never the file it points to.
        { "link replaced on Yes", There::LinkToFile, true, true, TStubVerdict::Completed },
        { "dangling link replaced on Yes", There::DanglingLink, true, true, TStubVerdict::Completed },
        // A folder is not offered for replacing: the unite refuses it.
        { "folder", There::Folder, true, false, TStubVerdict::Aborted },
    };
    TempDir source;
    const std::string original = PatternBytes(30000, 21);
    WriteFile(source / "photos.jpg", original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each case gets its own set from the one source file, so what an earlier case left behind
        // cannot affect it.
        const std::string first = makeSet(source / "photos.jpg", dir / "set", 1 << 30);
        const std::string out = dir / "out";
        const std::string target = out + "/photos.jpg";
        const std::string victim = dir / "victim";
        fs::create_directories(out);
        WriteFile(victim, "precious");
        if (c.there == There::File)
            WriteFile(target, "precious");
        else if (c.there == There::LinkToFile)
            fs::create_symlink(victim, target);
        else if (c.there == There::DanglingLink)
            fs::create_symlink(dir / "nowhere", target);
        else if (c.there == There::Folder)
            fs::create_directories(target);

        Stub stub(first);
        stub.ui.answerYes = c.answerYes;
        EXPECT_EQ(stub.core->unite(out), c.verdict);
        EXPECT_EQ(stub.ui.questions,
                  c.asks ? std::vector<std::string> { "Talvo unite|The file '" + target
                                                      + "' exists. Replace it with the united file?" }
                         : std::vector<std::string> {});
        // Holds for the link cases as well: replacing the link must not write through it to this
        // file.
        EXPECT_EQ(ReadFile(victim), "precious");
        if (c.verdict == TStubVerdict::Completed) {
            // Looks at the entry itself without following links, so a link that was kept and
            // written through would fail here.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_TRUE(SameBytes(ReadFile(target), original));
        } else if (c.verdict == TStubVerdict::NotStarted) {
            // Nothing written, nothing said: the window stays for another destination.
            EXPECT_TRUE(stub.ui.messages.empty());
            EXPECT_TRUE(stub.ui.positions.empty());
            // After No the entry must be of the same kind as before: the file is still a file and
            // the link still a link.
            EXPECT_EQ(fs::symlink_status(target).type(),
                      c.there == There::File ? fs::file_type::regular : fs::file_type::symlink);
            if (c.there == There::File) {
                EXPECT_EQ(ReadFile(target), "precious");
            }
            EXPECT_EQ(TempDir::names(out), std::vector<std::string> { "photos.jpg" });
            // The same core can unite again after a No. The new folder holds no such file, so the
            // answer of No does not matter this time.
            EXPECT_EQ(stub.core->unite(dir / "other"), TStubVerdict::Completed);
            EXPECT_TRUE(SameBytes(ReadFile(dir / "other/photos.jpg"), original));
        }
    }
}

TEST(StubDestination, TildeIsHomeAndARelativePathStartsInTheSetsFolder)
{
    const std::string set = "/media/disk/set/";
    const std::string home = "/home/anna";
    const std::pair<std::string, std::string> cases[] = {
        { "~", "/home/anna" },
        { "~/", "/home/anna/" },
        { "~/restored", "/home/anna/restored" },
        { "~/a/b/", "/home/anna/a/b/" },
        // Only "~" alone or before a separator is the home folder.
        { "~restored", "/media/disk/set/~restored" },
        { "a~/b", "/media/disk/set/a~/b" },
        { "restored", "/media/disk/set/restored" },
        { "./restored", "/media/disk/set/restored" },
        { "../restored", "/media/disk/set/../restored" },
        { "/tmp/restored", "/tmp/restored" },
        { "/", "/" },
    };
    // The function works on the text of the paths, so these folders need not exist. A leading "./"
    // is dropped, while ".." is kept and not resolved.
    for (const auto& [typed, resolved] : cases)
        EXPECT_EQ(ResolveDestination(typed, set, home), resolved) << typed;
    // Without a home folder "~" is a name like any other.
    EXPECT_EQ(ResolveDestination("~/x", set, ""), "/media/disk/set/~/x");
}

TEST(StubDestination, UnitesIntoTheResolvedFolderAndNamesItInFull)
{
    struct Case {
        const char* typed;
        std::string folder;   // $HOME and $SET stand for the test's folders
    };
    const Case cases[] = {
        { "~/restored", "$HOME/restored" },
        { "~", "$HOME" },
        { "restored/deeper", "$SET/restored/deeper" },
        { "./here", "$SET/here" },
    };
    TempDir dir;
    // Made canonical because the checks below compare paths as text. A temporary folder reached
    // through a link would otherwise have two spellings.
    const fs::path root = fs::canonical(dir.path());
    const std::string original = PatternBytes(20000, 22);
    WriteFile(root / "report.doc", original);
    makeSet(root / "report.doc", root / "set", 1 << 30);
    const fs::path before = fs::current_path();
    fs::create_directories(root / "cwd");
    // The first block named relative to the current folder, as a terminal user gives it.
    fs::current_path(root / "cwd");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir home;
        const std::string homeFolder = fs::canonical(home.path()).string();
        setEnv("HOME", homeFolder);
        std::string folder = c.folder;
        // Swaps the placeholder at the start for the real folder: "$SET/restored/deeper" becomes
        // the set's folder followed by "/restored/deeper".
        for (const auto& [name, value] : { std::pair { std::string("$HOME"), homeFolder },
                                           { "$SET", (root / "set").string() } })
            if (folder.compare(0, name.size(), name) == 0)
                folder = value + folder.substr(name.size());

        Stub stub("../set/report.exe");
        // The first block was given by a relative name, yet the set's folder is absolute and ends
        // with a slash, as ResolveDestination gets it in the test above.
        EXPECT_EQ(stub.core->SetFolder(), (root / "set").string() + "/");
        EXPECT_EQ(stub.core->unite(c.typed), TStubVerdict::Completed);
        const std::string united = folder + "/report.doc";
        EXPECT_TRUE(SameBytes(ReadFile(united), original));
        ASSERT_FALSE(stub.ui.messages.empty());
        // The message names the full path, not the "~" or the relative path that was typed.
        EXPECT_EQ(stub.ui.messages.back().text, "Uniting of the file '" + united + "' from blocks is completed.");
        // A destination resolved against the current folder instead of the set's folder would
        // leave something here.
        EXPECT_TRUE(fs::is_empty(root / "cwd"));
    }
    fs::current_path(before);
    setEnv("HOME", savedHome);
}

TEST(StubTerminalText, ShowsControlsEscapedAndPrintableTextAsItIs)
{
    struct Case {
        std::string text;
        bool keepLineBreaks;
        std::string shown;
    };
    const Case cases[] = {
        { "Grüße – 東京 🙂", false, "Grüße – 東京 🙂" },
        { "\x1b[2J\x1b[Hclear", false, "\\x1B[2J\\x1B[Hclear" },
        { "a\rb\bc\x7f", false, "a\\x0Db\\x08c\\x7F" },
        { "line\nnext\tcell", false, "line\\x0Anext\\x09cell" },
        { "line\nnext\tcell", true, "line\nnext\tcell" },
        { "a\rb", true, "a\\x0Db" },
        // C1 controls (CSI among them), bidirectional overrides, line separators.
        { "\xc2\x9b" "2J \xc2\x85 \xc2\xa0", false, "\\u009B2J \\u0085 \xc2\xa0" },
        { "abc\xe2\x80\xae" "fdp.exe \xe2\x81\xa6x \xe2\x80\xa8", false, "abc\\u202Efdp.exe \\u2066x \\u2028" },
        // Bytes that are not UTF-8: a lone CSI byte, a cut sequence, an overlong slash, a surrogate.
        { "\x9b" "2J", false, "\\x9B2J" },
        { "ab\xe2\x80", false, "ab\\xE2\\x80" },
        { "\xc0\xaf", false, "\\xC0\\xAF" },
        { "\xed\xa0\x80", false, "\\xED\\xA0\\x80" },
        // A backslash stays: Windows paths read as they are.
        { "C:\\set\\x41", false, "C:\\set\\x41" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalText(c.text, c.keepLineBreaks), c.shown) << c.text;
}

// The launcher learns that its copy cannot start when the start is tried, not later: an exec
// that fails is reported as a failed start.
TEST(StubPlatform, StartDetachedTellsWhetherTheProgramRuns)
{
    TempDir dir;
    WriteFile(dir / "not-a-program", "plain text");
    // Without an execute bit the exec fails for root as well, so the case does not depend on who
    // runs the test.
    ASSERT_EQ(::chmod((dir / "not-a-program").c_str(), 0600), 0);
    struct Case { std::string program; bool starts; };
    const Case cases[] = {
        { "/bin/true", true },
        { dir / "missing", false },
        { dir / "not-a-program", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StubStartDetached(c.program, { "argument" }), c.starts) << c.program;
}

// Browse starts in the desktop folder of the user's user-dirs.dirs ("$HOME/..." or absolute),
// else in ~/Desktop, else in the home folder.
// A stop signal ignored by whoever started the stub (nohup, a background job) stays ignored;
// the others are caught. Tried in a child, so this process keeps its own dispositions.
TEST(StubPlatform, SignalsIgnoredAtTheStartStayIgnored)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes no gtest checks, since their results would stay in its own copy of the
    // process. It reports through its exit status and leaves with _exit, so that it does not run
    // the parent's exit handlers.
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        StubCatchStopSignals();
        // sigaction with a null new action only reads the current one, so the queries change
        // nothing.
        struct sigaction hup {}, term {}, intr {};
        ::sigaction(SIGHUP, nullptr, &hup);
        ::sigaction(SIGTERM, nullptr, &term);
        ::sigaction(SIGINT, nullptr, &intr);
        // SIGTERM and SIGINT must share one handler that is neither the default nor "ignore". The
        // exit status then carries bit 1 for a SIGHUP that was caught and bit 2 for these two not
        // being caught: 0 is a pass, and 3 means both went wrong.
        const bool caught = term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN
            && intr.sa_handler == term.sa_handler;
        ::_exit((hup.sa_handler == SIG_IGN ? 0 : 1) | (caught ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "SIGHUP, ignored at the start, was caught";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "SIGTERM and SIGINT were not caught";
}

TEST(StubPlatform, BrowseStartsInTheDesktopFolder)
{
    // starts is a folder below the home folder; an empty one means the home folder itself.
    struct Case { const char* label; std::string line; std::vector<std::string> folders; std::string starts; };
    const Case cases[] = {
        { "under $HOME", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"", { "Bureau", "Desktop" }, "Bureau" },
        { "absolute", "XDG_DESKTOP_DIR=\"%/Schreibtisch\"", { "Schreibtisch", "Desktop" }, "Schreibtisch" },
        { "relative is no folder", "XDG_DESKTOP_DIR=\"Bureau\"", { "Bureau", "Desktop" }, "Desktop" },
        { "no closing quote", "XDG_DESKTOP_DIR=\"$HOME/Bureau", { "Bureau", "Desktop" }, "Desktop" },
        { "missing folder", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"", {}, "" },
    };
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::unsetenv("XDG_CONFIG_HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir home;
        std::string line = c.line;
        // % stands for the home folder, whose path is known only once the temporary folder exists.
        // The file then holds an absolute path without $HOME.
        if (const size_t at = line.find('%'); at != std::string::npos)
            line.replace(at, 1, home.path().string());
        fs::create_directories(home / ".config");
        WriteFile(home / ".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n" + line + "\n");
        // Where Desktop exists, a refused line leads there. In the last case neither folder
        // exists, so the home folder is the only place left.
        for (const std::string& folder : c.folders)
            fs::create_directories(home / folder);
        setEnv("HOME", home.path().string());
        EXPECT_EQ(StubBrowseStartFolder(), c.starts.empty() ? home.path().string() : home / c.starts);
    }

    // $XDG_CONFIG_HOME is read when it is absolute; a relative one gives way to ~/.config,
    // wherever the program was started.
    const fs::path before = fs::current_path();
    for (const bool absolute : { true, false }) {
        SCOPED_TRACE(absolute ? "absolute config folder" : "relative config folder");
        TempDir home;
        fs::create_directories(home / ".config");
        fs::create_directories(home / "conf");
        // The two files name different folders and both folders exist, so the result tells which
        // file was read.
        WriteFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
        WriteFile(home / "conf/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Elsewhere\"\n");
        fs::create_directories(home / "Bureau");
        fs::create_directories(home / "Elsewhere");
        setEnv("HOME", home.path().string());
        setEnv("XDG_CONFIG_HOME", absolute ? home / "conf" : std::string("conf"));
        // From here the relative "conf" would lead to an existing file. Bureau as the answer shows
        // that it was passed over, not merely not found.
        fs::current_path(home.path());
        EXPECT_EQ(StubBrowseStartFolder(), home / (absolute ? "Elsewhere" : "Bureau"));
        // Goes back before this pass ends, so that the temporary home is not the current folder
        // when its TempDir is destroyed.
        fs::current_path(before);
    }
    ::unsetenv("XDG_CONFIG_HOME");
    setEnv("HOME", savedHome);
}
