// talvosplit's command line where it meets a person or a script: the progress line on a
// terminal, pipes in and out, the batch file and self-uniting sets.
#include "Engine.h"
#include "RunProgram.h"
#include "SetMaker.h"
#include "SplitHlp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs talvosplit with its standard error on a pseudo-terminal; gives what the terminal got.
RunResult runOnTerminal(const std::vector<std::string>& args)
{
    // The child gets the slave side as its standard error and this process reads the master side,
    // so the program sees a real terminal on descriptor 2.
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(slave, 2);
        // Standard input and output go to /dev/null, so whatever arrives at the master was written
        // to standard error. The two display variables are dropped as well, so the run cannot
        // reach a desktop.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // execv wants pointers to non-const char, hence the casts. The strings stay owned by args,
        // which outlives the call because exec replaces the whole process image.
        std::vector<char*> argv { const_cast<char*>(TALVOSPLIT_PATH) };
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    // This process had to give up its own slave descriptor first: while any copy stays open the
    // terminal still has a writer, and the loop below would wait for ever after the program ended.
    RunResult result;
    char buffer[4096];
    for (;;) {
        // The output is drained before waitpid. A program that filled the terminal's buffer would
        // block in its write, and waiting for its end first would then hang both sides.
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0)
            result.err.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;   // EIO once the program has ended and the terminal has no writer
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is folded into the status as a shell does it: SIGKILL, number 9, gives
    // 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// googletest builds a new fixture for each test, so each one starts with its own folders, the same
// movie.avi, and empty "set" and "out" folders.
class CommandIo : public testing::Test {
protected:
    void SetUp() override
    {
        // 3,000,007 bytes are no multiple of the block sizes used here, so the last block is a
        // short one: with 1 MiB blocks and no header, two full blocks and one of 902,855 bytes.
        data = PatternBytes(3 * 1000 * 1000 + 7, 11);
        WriteFile(dir / "movie.avi", data);
        ForceDirs(dir / "set");
        ForceDirs(dir / "out");
    }
    // Joins files of "out" in the order given, which must be block order. A sorted listing will
    // not do, since "photos.dos", the first block, sorts after "photos.001".
    std::string cat(const std::vector<std::string>& names) const
    {
        std::string all;
        for (const auto& name : names)
            all += ReadFile(dir / ("out/" + name));
        return all;
    }

    // The tests keep sources and sets in dir, and hand scratch to the run helpers, so listings of
    // "out" and "set" hold what talvosplit wrote.
    TempDir dir;
    TempDir scratch;
    std::string data;
};

} // namespace

TEST_F(CommandIo, ProgressLineOnATerminalOnly)
{
    // An ASSERT, because the unite and verify cases below read this set; without it their failures
    // would say nothing about the progress line.
    ASSERT_EQ(runTalvosplit({ "/split", dir / "movie.avi", dir / "set", "1M", "/crc" }, scratch).status, 0);
    const std::string first = dir / "set/movie.tvo";
    // A folder of its own for the DOS set, which would replace the default set in "out" and
    // remove its first block.
    ForceDirs(dir / "dosout");
    struct Case {
        std::vector<std::string> args;
        const char* last;     // how the progress line ends
        std::string after;    // the line a terminal gets after it
    };
    // Ends in CR LF although the program writes a bare newline, because the terminal adds the CR.
    const std::string written = "talvosplit: united into '" + dir / "out/movie.avi" + "'.\r\n";
    const Case cases[] = {
        { { "/split", dir / "movie.avi", dir / "out", "1M" }, "block 3 of 3", "" },
        { { "/split", dir / "movie.avi", dir / "dosout", "1M", "/dos" }, "block 3 of 3", "" },
        { { "/unite", first, dir / "out" }, "block 3 of 3", written },
        { { "/verify", first }, "block 3 of 3", "" },
    };
    for (const auto& c : cases) {
        // Keeps a run from meeting the movie.avi that the previous unite left in "out". The same
        // is done before each of the three runs of a case.
        std::filesystem::remove(dir / "out/movie.avi");
        RunResult shown = runOnTerminal(c.args);
        // Without this check the subtraction in the next line could wrap below zero and make
        // substr throw.
        ASSERT_GE(shown.err.size(), c.after.size());
        EXPECT_EQ(shown.err.substr(shown.err.size() - c.after.size()), c.after) << c.args[0];
        // With the closing line cut off, the checks that follow see the progress line alone.
        shown.err.resize(shown.err.size() - c.after.size());
        EXPECT_EQ(shown.status, 0) << c.args[0] << ": " << shown.err;
        // 3,000,007 / 1,048,576 is 2.861, shown as 2.86. The leading CR shows that the line is
        // redrawn in place.
        EXPECT_NE(shown.err.find("\r100%  2.86 MiB of 2.86 MiB  "), std::string::npos) << c.args[0] << ": " << shown.err;
        ASSERT_GE(shown.err.size(), 2u);
        EXPECT_EQ(shown.err.back(), '\n') << c.args[0];
        // The terminal turns the newline into CR LF.
        const std::string lastLine = shown.err.substr(shown.err.rfind('\r', shown.err.size() - 3) + 1);
        // lastLine begins after the last CR before the closing CR LF. In "\r50%\r100%\r\n" the
        // search starts three characters from the end, so it passes over the final CR and stops at
        // the one before "100%".
        EXPECT_NE(lastLine.find(c.last), std::string::npos) << c.args[0] << ": " << lastLine;
        // One newline in total: each update overwrites the one before with a CR, and the line is
        // ended once.
        EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 1) << c.args[0] << ": " << shown.err;

        // The switch is given in capitals here and in small letters in other tests, so both
        // spellings are covered.
        std::vector<std::string> quiet = c.args;
        quiet.push_back("/QUIET");
        std::filesystem::remove(dir / "out/movie.avi");
        const RunResult silenced = runOnTerminal(quiet);
        EXPECT_EQ(silenced.status, 0) << c.args[0];
        // Quiet drops the progress line but not the closing message of a unite, so c.after is
        // still expected, and is empty for split and verify.
        EXPECT_EQ(silenced.err, c.after) << c.args[0];

        std::filesystem::remove(dir / "out/movie.avi");
        const RunResult piped = runTalvosplit(c.args, scratch);
        EXPECT_EQ(piped.status, 0) << c.args[0];
        // Away from a terminal even the "united into" line is left out, so nothing at all is
        // expected, not c.after.
        EXPECT_EQ(piped.err, "") << c.args[0];
    }
    // A failure breaks the line: the message stands on a line of its own.
    std::filesystem::remove(dir / "set/movie.002");
    std::filesystem::remove(dir / "out/movie.avi");
    // movie.002 is the last of the three blocks, after movie.tvo and movie.001. The leading CR LF
    // in the text looked for is the end of the interrupted progress line.
    const RunResult failed = runOnTerminal({ "/unite", first, dir / "out" });
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("\r\ntalvosplit: the block '" + dir / "set/movie.002" + "' is missing"), std::string::npos)
        << failed.err;
}

TEST_F(CommandIo, SplitOfStandardInputIsADosSetOfTheStream)
{
    struct Case {
        int64_t size;
        int64_t block;
    };
    // Blocks that end inside, at and past the reader's 1 MiB chunks; an empty stream has no block.
    const Case cases[] = { { 0, 1000 }, { 1, 1000 }, { 9000, 3000 }, { 3000007, 700001 }, { 3000007, 1048576 },
                           { 3000007, 4000000 } };
    for (const auto& c : cases) {
        for (const auto& name : TempDir::names(dir.path() / "out"))
            std::filesystem::remove(dir / ("out/" + name));
        const std::string stream = data.substr(0, static_cast<size_t>(c.size));
        WriteFile(dir / "stream.bin", stream);
        // bash takes the first word after the script as $0, here the program, and the rest as $1
        // to $3. The pipeline's status is that of its last command, talvosplit.
        const RunResult r = runTool({ "bash", "-c", "cat \"$1\" | \"$0\" /split - \"$2\" \"$3\" /dos /name:photos.tar",
                                      TALVOSPLIT_PATH, dir / "stream.bin", dir / "out", std::to_string(c.block) },
                                    scratch);
        EXPECT_EQ(r.status, 0) << c.size << "/" << c.block << ": " << r.err;
        EXPECT_EQ(r.err, "");
        // An empty stream is one empty first block.
        const int64_t count = c.size == 0 ? 1 : (c.size + c.block - 1) / c.block;
        // The count rounds up: 3,000,007 bytes in blocks of 700,001 give 3,700,007 / 700,001 = 5,
        // so photos.dos and photos.001 to photos.004.
        std::vector<std::string> names;
        for (int64_t k = 1; k <= count; ++k)
            names.push_back(k == 1 ? std::string("photos.dos") : "photos" + BlockExt(k - 1));
        // The folder listing is compared in sorted order, while names stays in block order for cat
        // and for the size check.
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(TempDir::names(dir.path() / "out"), sorted) << c.size << "/" << c.block;
        EXPECT_TRUE(SameBytes(cat(names), stream)) << c.size << "/" << c.block;
        // Stops before the last block, which may be shorter; its content is already covered by the
        // comparison of the joined bytes.
        for (int64_t k = 1; k < count; ++k)
            EXPECT_EQ(static_cast<int64_t>(ReadFile(dir / ("out/" + names[size_t(k - 1)])).size()), c.block);
    }

    // With its batch file and checksum files, as a set split from a file has them.
    WriteFile(dir / "stream.bin", data.substr(0, 9000));
    for (const auto& name : TempDir::names(dir.path() / "out"))
        std::filesystem::remove(dir / ("out/" + name));
    // RunIo's fields are, in order, the file for standard input, the file for standard output and
    // the program to run; an empty one keeps the helper's default.
    const RunResult r = runTalvosplit({ "/split", "-", dir / "out", "3000", "/dos", "/name:photos.tar", "/bat", "/crc" },
                                      scratch, RunIo { dir / "stream.bin", {}, {} });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(dir / "out/photos.bat").find("@copy /b photos.dos+photos.001+photos.002 photos.tar\r\n"),
              std::string::npos);
    // The checksum file must carry the name from /name:, since a stream has none of its own.
    EXPECT_NE(ReadFile(dir / "out/photos.crc").find("photos.tar"), std::string::npos);
    const RunResult verified = runTalvosplit({ "/verify", dir / "out/photos.dos" }, scratch);
    EXPECT_EQ(verified.status, 0) << verified.err;
}

TEST_F(CommandIo, PipeOrDeviceGivenByNameIsPointedToStandardInput)
{
    // Nobody opens the other end of this pipe, so a run that opened it for reading would block
    // instead of printing its refusal.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case { std::string source; const char* says; };
    const Case cases[] = {
        { dir / "fifo", "' is not a regular file; to split what a pipe or device gives, give - as the source and "
                        "send it to standard input.\n" },
        { "/dev/null", "' is not a regular file; to split what a pipe or device gives, give - as the source" },
        { dir / "set", "' is a folder, not a file.\n" },
        { dir / "none", "' does not exist.\n" },
    };
    for (const auto& c : cases) {
        const RunResult r = runTalvosplit({ "/split", c.source, dir / "out", "1M", "/dos" }, scratch);
        EXPECT_EQ(r.status, 1) << c.source;
        // rfind with position 0 can match only at the start, so this tests a prefix. That lets the
        // /dev/null case give just the beginning of its message.
        EXPECT_EQ(r.err.rfind("talvosplit: input file '" + c.source + c.says, 0), 0u) << r.err;
        EXPECT_TRUE(TempDir::names(dir.path() / "out").empty()) << c.source;
    }
    // A first block that is a pipe is no file either; the pipe is never opened.
    const RunResult u = runTalvosplit({ "/unite", dir / "fifo", dir / "out" }, scratch);
    EXPECT_EQ(u.err, "talvosplit: input file '" + dir / "fifo" + "' is not a regular file.\n");
}

TEST_F(CommandIo, SplitStoppedBySignalEndsByIt)
{
    // 64 MiB in blocks of 4 MiB make 16 blocks, enough work for a signal to land in the middle.
    WriteFile(dir / "big.bin", std::string(64 << 20, 'x'));
    bool caught = false;
    RunResult r;
    // A split may finish before the signal reaches it, so the run is repeated with an emptied
    // "out" until the helper reports a catch, at most 20 times.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        std::filesystem::remove_all(dir / "out");
        ForceDirs(dir / "out");
        r = runTalvosplitSignalledAtWork({ "/split", dir / "big.bin", dir / "out", "4M", "/dos", "/quiet" }, scratch,
                                         dir / "out", SIGTERM, caught);
    }
    ASSERT_TRUE(caught) << "the split was never caught at work";
    // The process must die of the signal itself; exiting normally with status 143 would not pass.
    EXPECT_EQ(r.signal, SIGTERM) << r.status << ": " << r.err;
    EXPECT_EQ(r.err.rfind("talvosplit: stopped by SIGTERM; the split was not finished", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// A split of a pipe that sends nothing stops at the first stop signal (the read is not taken
// up again), and takes back what it wrote: here a block that had its first bytes. (SIGTERM: a
// job the shell starts in the background ignores SIGINT.)
TEST_F(CommandIo, SplitOfAStalledPipeStopsAtTheFirstSignal)
{
    ForceDirs(dir / "out");
    // The empty string stops the split while it waits for its first byte, the other one after a
    // block has been begun.
    for (const char* sent : { "", "some bytes" }) {
        // The shell holds the pipe open for writing and sends nothing more.
        std::filesystem::remove(scratch / "pipe");
        // Opening the pipe with 3<> does not block on Linux and leaves the shell as a writer, so
        // the split never sees an end of input. timeout kills a run that hangs after 20 seconds.
        const RunResult r = runTool({ "timeout", "-s", "KILL", "20", "bash", "-c",
                                      "mkfifo \"$4\"; exec 3<>\"$4\"; printf '%s' \"$3\" >&3; "
                                      "\"$0\" /split - \"$1\" 1M /dos /name:x.bin /quiet <\"$4\" 2>\"$2\" & pid=$!; "
                                      "sleep 0.5; kill -TERM $pid; wait $pid",
                                      TALVOSPLIT_PATH, dir / "out", scratch / "split.err", sent, scratch / "pipe" },
                                    scratch);
        // The shell's wait reports a job ended by SIGTERM, number 15, as 143. A run killed by
        // timeout would give another status.
        EXPECT_EQ(r.status, 128 + SIGTERM) << sent << ": " << ReadFile(scratch / "split.err");
        EXPECT_EQ(ReadFile(scratch / "split.err").rfind("talvosplit: stopped by SIGTERM; the split was not finished", 0),
                  0u)
            << ReadFile(scratch / "split.err");
        EXPECT_TRUE(TempDir::names(dir / "out").empty()) << sent;
    }
}

// A stop signal the program was started with ignored (nohup, a background job) stays ignored:
// SIGHUP meets a split waiting on a pipe, which then ends as the pipe does.
TEST_F(CommandIo, AStopSignalInheritedAsIgnoredStaysIgnored)
{
    ForceDirs(dir / "out");
    // An ignored signal stays ignored across exec, so the trap reaches the split. 3>&- closes the
    // split's own copy of the pipe's writing end; with it open, the later exec 3>&- in the shell
    // would not bring the end of input.
    const RunResult r = runTool({ "timeout", "-s", "KILL", "20", "bash", "-c",
                                  "mkfifo \"$2\"; exec 3<>\"$2\"; printf x >&3; trap '' HUP; "
                                  "\"$0\" /split - \"$1\" 1M /dos /name:x.bin /quiet <\"$2\" 3>&- & pid=$!; "
                                  "sleep 0.5; kill -HUP $pid; sleep 0.3; exec 3>&-; wait $pid",
                                  TALVOSPLIT_PATH, dir / "out", scratch / "pipe" },
                                scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    // The single byte sent before the signal arrives whole, in a first block that ends with the
    // pipe.
    EXPECT_EQ(ReadFile(dir / "out/x.dos"), "x");
}

TEST_F(CommandIo, UniteToStandardOutputWritesTheOriginal)
{
    const std::string first = MakeSet(SetKind::Default, dir / "movie.avi", dir / "set", 1000000, {}, {}, true);
    // Through a pipe, and into a file the shell opened.
    const RunResult piped = runTool({ "bash", "-c", "set -o pipefail; \"$0\" /unite \"$1\" - | cat > \"$2\"",
                                      TALVOSPLIT_PATH, first, dir / "out/piped.avi" },
                                    scratch);
    // pipefail makes the pipeline report talvosplit's failure; otherwise the status would be that
    // of cat.
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/piped.avi"), data));
    const RunResult filed = runTalvosplit({ "/unite", first, "-" }, scratch, RunIo { {}, dir / "out/filed.avi", {} });
    EXPECT_EQ(filed.status, 0) << filed.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/filed.avi"), data));
    EXPECT_EQ(TempDir::names(dir.path() / "set").size(), 6u) << "nothing written beside the set";

    // A set that is not whole ends with status 1 and says so. A block missing or cut short is
    // found before anything reaches the output; a damaged one only once it went through.
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas below capture nothing and get the folder as a
        // parameter.
        void (*damage)(const TempDir& dir);
        const char* says;
        bool written;
    };
    const Case cases[] = {
        { "block missing", [](const TempDir& d) { std::filesystem::remove(d / "set/movie.002"); },
          "movie.002' is missing; nothing was united.", false },
        { "last block missing", [](const TempDir& d) { std::filesystem::remove(d / "set/movie.003"); },
          "movie.003' is missing; nothing was united.", false },
        { "block cut short", [](const TempDir& d) { ::truncate((d / "set/movie.002").c_str(), 999); },
          "movie.002' is shorter than the set records; nothing was united.", false },
        { "block damaged", [](const TempDir& d) {
              std::string bytes = ReadFile(d / "set/movie.001");
              // Flipping one bit leaves the length as it was, so the checksum is what gives the
              // damage away.
              bytes[500] ^= 1;
              WriteFile(d / "set/movie.001", bytes);
          },
          "Block 'movie.001' is damaged: its checksum does not match. What was written to standard output is not "
          "the original.", true },
    };
    for (const auto& c : cases) {
        // Each case starts from a whole set again, since the one before removed, cut or altered a
        // block.
        MakeSet(SetKind::Default, dir / "movie.avi", dir / "set", 1000000, {}, {}, true);
        c.damage(dir);
        const RunResult r = runTool({ "bash", "-c", "set -o pipefail; \"$0\" /unite \"$1\" - | cat > \"$2\"",
                                      TALVOSPLIT_PATH, first, dir / "out/short.avi" },
                                    scratch);
        EXPECT_EQ(r.status, 1) << c.label;
        // The shell creates short.avi before talvosplit starts, so a refusal leaves an empty file.
        // The damaged set passes through in full length.
        EXPECT_EQ(ReadFile(dir / "out/short.avi").size(), c.written ? data.size() : 0u) << c.label;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.label << ": " << r.err;
    }

    // An output that is a block of the set is refused before that block is touched.
    MakeSet(SetKind::Default, dir / "movie.avi", dir / "set", 1000000, {}, {}, true);
    const std::string block = ReadFile(dir / "set/movie.002");
    // Appending matters here: with a single > the shell would empty the block before the program
    // started, and the comparison below could not hold.
    const RunResult onBlock = runTool({ "bash", "-c", "\"$0\" /unite \"$1\" - >> \"$2\"", TALVOSPLIT_PATH, first,
                                        dir / "set/movie.002" },
                                      scratch);
    EXPECT_EQ(onBlock.status, 1);
    EXPECT_NE(onBlock.err.find("of the set being united"), std::string::npos) << onBlock.err;
    EXPECT_EQ(ReadFile(dir / "set/movie.002"), block);
}

TEST_F(CommandIo, BatchFileWithTheDosSet)
{
    // Switches are given with a dash and in mixed case, to show that these forms work like /dos
    // and /bat.
    const RunResult r = runTalvosplit({ "/split", dir / "movie.avi", dir / "out", "1M", "-DOS", "-Bat" }, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempDir::names(dir.path() / "out"),
              (std::vector<std::string> { "movie.001", "movie.002", "movie.bat", "movie.dos" }));
    const std::string bat = ReadFile(dir / "out/movie.bat");
    EXPECT_NE(bat.find("\r\n@copy /b movie.dos+movie.001+movie.002 movie.avi\r\n"), std::string::npos) << bat;
    EXPECT_NE(bat.find("@echo Size of file: 3000007 bytes\r\n"), std::string::npos) << bat;

    // A name cmd could not find is refused in one line, before any block is written.
    WriteFile(dir / "Прага.avi", "short");
    const RunResult refused = runTalvosplit({ "/split", dir / "Прага.avi", dir / "set", "1M", "/dos", "/bat" }, scratch);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "talvosplit: The batch file of '" + dir / "Прага.avi" + "' cannot be written: the name "
                           "'Прага.avi' holds characters a batch file cannot carry (a quote, a control character, "
                           "or a letter outside the DOS Latin 1 code page 850). Split without the batch file, or "
                           "rename the file first; nothing was split.\n");
    EXPECT_EQ(TempDir::names(dir.path() / "set"), std::vector<std::string>());
}

TEST_F(CommandIo, SelfUnitingSetsTakeTheStubBesideTheProgram)
{
    // A program folder of our own, holding the stubs each case puts beside talvosplit.
    TempDir programs;
    const std::string program = programs / "talvosplit";
    std::filesystem::copy_file(TALVOSPLIT_PATH, program);
    // The copy has to be executable by its owner, or the runs below could not start it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string linuxStub = ReadFile(ExtractFilePath(TALVOSPLIT_PATH) + "talvostub.exe");
    // A made-up stub of 120,002 bytes: the program puts it in front of the set and does not run
    // it, so its content matters only for the comparison.
    const std::string windowsStub = "MZ" + PatternBytes(120000, 8);
    struct Case {
        const char* label;
        std::string stubFile;
        std::string stub;             // empty: no stub beside the program
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        { "Linux", "talvostub.exe", linuxStub, { "/sub" }, 0, "" },
        { "Windows", "talvostub-win64.exe", windowsStub, { "/SUB:Windows" }, 0, "" },
        { "Linux stub missing", "", "", { "/sub" }, 1, "stub program 'talvostub.exe' is missing" },
        { "Windows stub missing", "talvostub.exe", linuxStub, { "/sub:windows" }, 1,
          "the Windows stub program 'talvostub-win64.exe' is missing" },
        { "Linux stub too short", "talvostub.exe", linuxStub.substr(0, 87999), { "/sub" }, 1, "is damaged (87999 bytes)" },
        { "Linux stub at the least size", "talvostub.exe", linuxStub.substr(0, 88000), { "/sub" }, 0, "" },
    };
    for (const auto& c : cases) {
        // Both stubs go, so a case that expects one to be missing cannot find that of an earlier
        // case.
        for (const char* name : { "talvostub.exe", "talvostub-win64.exe" })
            std::filesystem::remove(programs / name);
        for (const auto& name : TempDir::names(dir.path() / "out"))
            std::filesystem::remove(dir / ("out/" + name));
        if (!c.stub.empty())
            WriteFile(programs / c.stubFile, c.stub);
        std::vector<std::string> args { "/split", dir / "movie.avi", dir / "out", "1M" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Running the copy instead of the built program makes it look for stubs in the programs
        // folder.
        const RunResult r = runTalvosplit(args, scratch, RunIo { {}, {}, program });
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.label << ": " << r.err;
            EXPECT_TRUE(TempDir::names(dir.path() / "out").empty()) << c.label;
            continue;
        }
        // name.exe: the stub, then the header; the stub takes room in the first block.
        const std::string first = ReadFile(dir / "out/movie.exe");
        // The stub counts within the block size, so movie.exe is exactly 1 MiB and holds less of
        // the movie.
        EXPECT_EQ(first.size(), 1048576u) << c.label;
        EXPECT_EQ(first.substr(0, c.stub.size()), c.stub) << c.label;
        EXPECT_EQ(first.substr(c.stub.size(), 8), std::string("TVOv110\x1A", 8)) << c.label;
        // The 38 bytes are the header. With the Windows stub, 3,000,007 + 120,002 + 38 = 3,120,047
        // bytes need three blocks: movie.exe, movie.001 and movie.002.
        const int64_t count = BlockCountFor(static_cast<int64_t>(data.size()), static_cast<int64_t>(c.stub.size()) + 38,
                                            1048576);
        std::vector<std::string> names { "movie.exe" };
        for (int64_t k = 1; k < count; ++k)
            names.push_back("movie" + BlockExt(k));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(TempDir::names(dir.path() / "out"), names) << c.label;
    }

    // The Linux set unites again, and pieces:N counts the stub in the first block.
    WriteFile(programs / "talvostub.exe", linuxStub);
    for (const auto& name : TempDir::names(dir.path() / "out"))
        std::filesystem::remove(dir / ("out/" + name));
    const RunResult r = runTalvosplit({ "/split", dir / "movie.avi", dir / "out", "pieces:4", "/sub" }, scratch,
                                      RunIo { {}, {}, program });
    ASSERT_EQ(r.status, 0) << r.err;
    const int64_t total = static_cast<int64_t>(data.size() + linuxStub.size()) + 38;
    // Rounds up. With a stub of 88,000 bytes the total would be 3,088,045, the block 772,012 and
    // the last block 772,009.
    const int64_t block = (total + 3) / 4;
    EXPECT_EQ(static_cast<int64_t>(ReadFile(dir / "out/movie.exe").size()), block);
    EXPECT_EQ(static_cast<int64_t>(ReadFile(dir / "out/movie.003").size()), total - 3 * block);
    ForceDirs(dir / "united");
    const RunResult united = runTalvosplit({ "/unite", dir / "out/movie.exe", dir / "united" }, scratch);
    EXPECT_EQ(united.status, 0) << united.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "united/movie.avi"), data));
}
