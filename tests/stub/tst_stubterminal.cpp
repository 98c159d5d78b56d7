// The built stub in a terminal, driven through a pseudo-terminal as a person would: the
// launcher's question, the set's figures, the destination, a missing block asked for by path,
// the verdict and the exit status.
#include "PtyDriver.h"
#include "StubSets.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

// The answer typed after a prompt: none is typed for an empty one; kEnd ends the input, and
// kPutBack puts the moved block back in its place and presses Enter.
const std::string kEnd = "<Ctrl-D>";
// Only the first test looks for the two markers before it types. The destination test types each
// non-empty answer after filling in its placeholders, so a marker used there would reach the stub
// as plain text.
const std::string kPutBack = "<put back>";

// One exchange with the stub: the test waits for prompt, then gives answer. A step with an empty
// answer only waits, so a line typed as blank has to hold spaces.
struct Step {
    std::string prompt;
    std::string answer;
};

// Builds the whole environment from scratch, so no DISPLAY or XDG variable of the tester's session
// reaches the stub. Entries in more are appended, not merged: one that repeats HOME, PATH or TERM
// would stand in the list twice.
std::vector<std::string> environment(const TempDir& home, const std::vector<std::string>& more = {})
{
    // HOME is a fresh folder of the test, which lets the test check afterwards that nothing was
    // left in it.
    std::vector<std::string> env { "HOME=" + home.path().string(), "PATH=/usr/bin:/bin", "TERM=dumb" };
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

} // namespace

// Each case builds its own set, damages or moves a block if asked, starts the stub and walks
// through the steps; then exit status, result and home folder are checked. A refused or failed
// unite has to end with status 1 and leave nothing in the destination.
TEST(StubTerminal, UnitesAsAskedAndTellsTheVerdictInItsStatus)
{
    // BlockMoved takes report.002, the third block, to another folder. LastBlockShort cuts that
    // same block to 1,000 bytes, about half of its length.
    enum class Setup { Whole, BlockMoved, LastBlockShort };
    struct Case {
        const char* name;
        Setup setup;
        bool launcher;            // started as the first block itself, else the stub with --text
        std::vector<Step> steps;  // "$OUT" and "$SET" and "$MOVED" stand for the test's folders
        // The exit status expected from the stub: 0 after a completed unite, 1 after a refusal, an
        // end of input or an error.
        int status;
        // Whether $OUT/report.doc has to equal the original at the end; if not, the destination
        // must be absent or empty.
        bool united;
    };
    // Asked only when the first block itself is started. An answer that is neither yes nor no,
    // such as "maybe" in the first case, brings the same question again.
    const std::string question = "Do you want to process the file 'report.exe'? [y/n] ";
    const std::string destination = "Destination Directory (if not exists will be created): ";
    const std::string completed = "Uniting of the file '$OUT/report.doc' from blocks is completed.";
    const std::string aborted = "Uniting of the file '$OUT/report.doc' from blocks is aborted.";
    // Disks are counted from 1, while the numbered extensions start at the second block:
    // report.exe is #1, report.001 is #2 and report.002 is #3.
    const std::string request = "Please insert disk #3 of 3.\nLocation of the file: $SET/report.002";
    // In the first case the comment's CRLF comes out as a plain line break, with each comment line
    // indented by two spaces. "$OUT/" has to give the same verdict text as "$OUT", so a trailing
    // slash may not be doubled in the path.
    const Case cases[] = {
        { "launcher, answered Yes", Setup::Whole, true,
          { { question, "maybe" }, { question, "y" },
            { "report.doc\nTotal of Blocks: 3\nSize of Original: 2,500,000 bytes\nExtension of Original: .doc\n"
              "Comment:\n  Grüße aus Köln\n  zweite Zeile\n", "" },
            { destination, "$OUT" }, { "Block 3 of 3, ", "" }, { completed, "" } },
          0, true },
        { "launcher, answered No", Setup::Whole, true, { { question, "n" } }, 1, false },
        { "launcher, input ended at the question", Setup::Whole, true, { { question, kEnd } }, 1, false },
        // A blank destination asks again, as it leaves the window open.
        { "--text, blank destination first", Setup::Whole, false,
          { { destination, "   " }, { destination, "$OUT/" }, { completed, "" } }, 0, true },
        { "--text, input ended at the destination", Setup::Whole, false, { { destination, kEnd } }, 1, false },
        { "missing block found elsewhere", Setup::BlockMoved, false,
          { { destination, "$OUT" }, { request, "" }, { "Ctrl-D to abort: ", "$MOVED" }, { completed, "" } }, 0,
          true },
        { "missing block inserted at its place", Setup::BlockMoved, false,
          { { destination, "$OUT" }, { "Ctrl-D to abort: ", kPutBack }, { completed, "" } }, 0, true },
        { "missing block refused", Setup::BlockMoved, false,
          { { destination, "$OUT" }, { request, "" }, { "Ctrl-D to abort: ", kEnd }, { aborted, "" } }, 1, false },
        { "missing block not where typed", Setup::BlockMoved, false,
          { { destination, "$OUT" }, { "Ctrl-D to abort: ", "$SET/nothing.002" }, { aborted, "" } }, 1, false },
        { "last block cut short", Setup::LastBlockShort, false,
          { { destination, "$OUT" }, { "Error: ", "" }, { aborted, "" } }, 1, false },
    };

    // The original is written once and shared by the cases. The sets made from it are per case,
    // since a case may move or cut a block.
    TempDir source;
    // Three blocks, the last one of 2,000 bytes.
    const int64_t blockSize = (2500000 + headerLength(".doc", "Grüße aus Köln\r\nzweite Zeile")) / 2 - 1000;
    const std::string original = PatternBytes(2500000, 11);
    WriteFile(source / "report.doc", original);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // makeSet gives the path of the first block, which is both the program to start and the
        // parameter for the stub.
        const std::string first = makeSet(source / "report.doc", dir / "set", blockSize,
                                          "Grüße aus Köln\r\nzweite Zeile");
        // Named in every case because fill needs a value for $MOVED, but the file is there only
        // after BlockMoved.
        const std::string moved = dir / "disk3/report.002";
        if (c.setup == Setup::BlockMoved) {
            fs::create_directories(dir / "disk3");
            fs::rename(dir / "set/report.002", moved);
        } else if (c.setup == Setup::LastBlockShort) {
            // The file still exists under its expected name, so the fault shows up as an error
            // during the unite and not as a request for a disk.
            fs::resize_file(dir / "set/report.002", 1000);
        }
        // Replaces each placeholder by this case's path, in prompts and answers alike. The search
        // starts at the beginning again after each replacement, so a value must not contain its
        // own placeholder or the loop would not end.
        auto fill = [&](std::string text) {
            for (const auto& [name, value] : { std::pair { std::string("$OUT"), dir / "out" },
                                               { "$SET", dir / "set" }, { "$MOVED", moved } })
                for (size_t at; (at = text.find(name)) != std::string::npos;)
                    text.replace(at, name.size(), value);
            return text;
        };

        // Starts out empty; the check at the end of the case relies on that.
        TempDir home;
        // The launcher run gets no parameter and has to find the set in its own file. The other
        // runs name the first block explicitly.
        const std::vector<std::string> argv = c.launcher ? std::vector<std::string> { first }
                                                         : std::vector<std::string> { kStub, "--text", first };
        // --text holds even where a display is named.
        PtyDriver stub(argv, environment(home, c.launcher ? std::vector<std::string> {}
                                                          : std::vector<std::string> { "DISPLAY=:4711" }));
        ASSERT_TRUE(stub.started());
        // The steps run strictly in order, and ASSERT stops the whole test at the first prompt
        // that does not come, with the output so far in the message.
        for (const Step& step : c.steps) {
            // The prompt is awaited before anything is sent, so an answer cannot arrive ahead of
            // its question.
            ASSERT_TRUE(stub.expect(fill(step.prompt))) << "waiting for: " << fill(step.prompt) << "\n" << stub.output();
            if (step.answer.empty())
                continue;
            // Compared with the unfilled answer, before the branch that types, so that the
            // marker's text is not sent to the stub.
            if (step.answer == kEnd) {
                stub.endInput();
            } else if (step.answer == kPutBack) {
                // The block has to be back before Enter is sent; the other way round the stub
                // could look for it too early and ask again.
                fs::rename(moved, dir / "set/report.002");
                stub.type("");
            } else {
                stub.type(fill(step.answer));
            }
        }
        // Collected before the files are looked at, so the stub has finished with the destination
        // by then.
        EXPECT_EQ(stub.wait(), c.status) << stub.output();
        if (c.united) {
            // SameBytes is wrapped in EXPECT_TRUE, so a mismatch does not print megabytes of data.
            EXPECT_TRUE(SameBytes(ReadFile(dir / "out/report.doc"), original));
        } else if (fs::exists(dir / "out")) {
            // The folder may be missing altogether when the input ended before a destination was
            // given. Where it exists it must be empty: no partial file remains.
            EXPECT_EQ(TempDir::names(dir / "out"), std::vector<std::string> {});
        }
        // Nothing was copied into the cache folder: the terminal unites from the block itself.
        EXPECT_EQ(TempDir::names(home.path()), std::vector<std::string> {});
    }
}

// Starts the stub in three ways with no display and with none of its standard streams on a
// terminal. Each has to fail with a single line on stderr and nothing on stdout.
TEST(StubTerminal, WithoutDisplayOrTerminalSaysSoInOneLine)
{
    TempDir dir;
    WriteFile(dir / "report.doc", PatternBytes(5000, 12));
    // 1 << 30 is 1,073,741,824 bytes, far more than stub, header and 5,000 bytes of data need, so
    // the set is one block.
    const std::string first = makeSet(dir / "report.doc", dir / "set", 1 << 30);
    // The three runs have one, two and three arguments, which is why the argument count is enough
    // to name a run in the trace.
    const std::vector<std::vector<std::string>> runs = {
        { first },
        { kStub, first },
        { kStub, "--text", first },
    };
    for (const auto& argv : runs) {
        SCOPED_TRACE(argv.size());
        const std::string out = dir / "out.txt";
        const std::string err = dir / "err.txt";
        // A plain fork in place of PtyDriver, since the point here is that the standard streams
        // are no terminal.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Reading from /dev/null gives end of input at once, so a stub that did ask a question
            // could not hang the test.
            const int none = ::open("/dev/null", O_RDONLY);
            // Both files are used again by the next run; O_TRUNC keeps an earlier run's text out
            // of this one's check.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(none, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // execve takes char* const[], hence the casts. The pointers refer to the strings in
            // argv, which outlive the call.
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            // The null pointer marks the end of the argument list for execve.
            args.push_back(nullptr);
            // Only PATH is passed on, so a DISPLAY of the tester's session cannot open a window
            // here.
            char* env[] = { const_cast<char*>("PATH=/usr/bin:/bin"), nullptr };
            ::execve(args[0], args.data(), env);
            ::_exit(127);
        }
        int status = 0;
        // Waiting first makes sure that both output files are complete when they are read below.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        // 127 is what the child returns when execve fails. Without this check a stub that never
        // started would pass as a proper refusal.
        EXPECT_NE(WEXITSTATUS(status), 127);
        EXPECT_EQ(ReadFile(out), "");
        const std::string message = ReadFile(err);
        // Needed beside the next check: for an empty text find gives npos, and size() - 1 wraps
        // round to the same value, so the comparison would hold.
        EXPECT_FALSE(message.empty());
        // The first newline has to be the last character, which means exactly one line, properly
        // ended.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

// Covers how a typed destination is turned into a path: "~" for the home folder, a relative name
// from the set's folder, a blank one asked again, and an existing file replaced only after a yes.
// Each case has to end in a complete file.
TEST(StubTerminal, DestinationIsHomeRelativeOrAskedAboutBeforeReplacing)
{
    enum class There { Nothing, File };
    struct Case {
        const char* name;
        There there;              // what stands at $OUT/report.doc before
        std::vector<Step> steps;  // "$OUT", "$SET" and "$HOME" stand for the test's folders
        std::string united;       // where the original comes back
    };
    // The hint line and the prompt are expected as one text, so the hint must stand directly above
    // the first question.
    const std::string hint = "A relative folder is taken in '$SET'; ~ is your home folder.\n"
                             "Destination Directory (if not exists will be created): ";
    // The prompt without the hint, for a question that is repeated after a blank answer or a
    // refused replacement.
    const std::string again = "Destination Directory (if not exists will be created): ";
    const std::string replace = "Talvo unite\nThe file '$OUT/report.doc' exists. Replace it with the united file? [y/n] ";
    // "~/restored" goes to the stub as typed, with no shell between to expand it. After "n" in the
    // kept case the stub asks for a folder again instead of giving up, and "$OUT/other" then
    // succeeds.
    const Case cases[] = {
        { "home", There::Nothing,
          { { hint, "~/restored" }, { "Uniting of the file '$HOME/restored/report.doc' from blocks is completed.", "" } },
          "$HOME/restored/report.doc" },
        { "relative", There::Nothing,
          { { hint, "restored" }, { "Uniting of the file '$SET/restored/report.doc' from blocks is completed.", "" } },
          "$SET/restored/report.doc" },
        { "blank", There::Nothing,
          { { hint, "   " },
            { "Nothing was united: no destination folder was given.\n" + again, "$OUT" },
            { "Uniting of the file '$OUT/report.doc' from blocks is completed.", "" } },
          "$OUT/report.doc" },
        { "existing file kept", There::File,
          { { hint, "$OUT" }, { replace, "n" }, { again, "$OUT/other" },
            { "Uniting of the file '$OUT/other/report.doc' from blocks is completed.", "" } },
          "$OUT/other/report.doc" },
        { "existing file replaced", There::File,
          { { hint, "$OUT" }, { replace, "y" },
            { "Uniting of the file '$OUT/report.doc' from blocks is completed.", "" } },
          "$OUT/report.doc" },
    };
    TempDir source;
    const std::string original = PatternBytes(50000, 13);
    WriteFile(source / "report.doc", original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir home;
        makeSet(source / "report.doc", dir / "set", 1 << 30);
        if (c.there == There::File) {
            fs::create_directories(dir / "out");
            // Short and unlike the original, so that a kept file and a replaced one are easy to
            // tell apart.
            WriteFile(dir / "out/report.doc", "precious");
        }
        // Works like fill in the first test, with $HOME in place of $MOVED. The expected path in
        // united goes through it as well.
        auto fill = [&](std::string text) {
            for (const auto& [name, value] : { std::pair { std::string("$OUT"), dir / "out" },
                                               { "$SET", dir / "set" }, { "$HOME", home.path().string() } })
                for (size_t at; (at = text.find(name)) != std::string::npos;)
                    text.replace(at, name.size(), value);
            return text;
        };
        // Starts from the path the first block is known to have, so the value makeSet returned is
        // not needed.
        PtyDriver stub({ kStub, "--text", dir / "set/report.exe" }, environment(home));
        ASSERT_TRUE(stub.started());
        for (const Step& step : c.steps) {
            ASSERT_TRUE(stub.expect(fill(step.prompt))) << "waiting for: " << fill(step.prompt) << "\n" << stub.output();
            if (!step.answer.empty())
                stub.type(fill(step.answer));
        }
        // Status 0 holds for the refused replacement too, because the unite went through in
        // another folder.
        EXPECT_EQ(stub.wait(), 0) << stub.output();
        EXPECT_TRUE(SameBytes(ReadFile(fill(c.united)), original));
        // name is a char pointer; making a std::string of one side compares the text and not the
        // addresses.
        if (c.name == std::string("existing file kept")) {
            EXPECT_EQ(ReadFile(dir / "out/report.doc"), "precious");
        }
        // If "~" were taken literally, "~/restored" would count as a relative folder and a folder
        // named "~" would appear beside the blocks.
        EXPECT_FALSE(fs::exists(dir / "set/~"));
    }
}

// The texts in a set come from whoever made it. They have to be shown with control characters as
// visible escapes, while tab, umlauts and line breaks stay as they are.
TEST(StubTerminal, ShowsTheSetsTextsWithControlsEscaped)
{
    TempDir dir;
    // An extension and a comment that would clear the screen, set the title and fake a prompt.
    // Our own split records no such extension, so a plain one of the same length is put in its
    // place in the header, as a hostile set's maker would.
    const std::string source = dir / "report.dQQQQc";
    WriteFile(source, PatternBytes(5000, 14));
    // The pair c2 9b is U+009B in UTF-8, a control character of two bytes. The literal is split
    // before "31m" because the hex escape would otherwise take the digits 3 and 1 as its own.
    const std::string comment = "\x1b]0;owned\x07\x1b[2J\r\nDestination Directory (if not exists will be created): "
                                "\xc2\x9b" "31m\r\nGrüße\tda";
    const std::string first = makeSet(source, dir / "set", 1 << 30, comment);
    std::string bytes = ReadFile(first);
    // The placeholder must occur exactly once in the block, or the replacement could hit the
    // stub's code or the data instead of the header.
    const size_t at = bytes.find(".dQQQQc");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(".dQQQQc", at + 1), std::string::npos);
    // Seven bytes for seven: QQQQ becomes ESC [ 2 J. The lengths and offsets recorded in the
    // header therefore still fit.
    bytes.replace(at, 7, ".d\x1b[2Jc");
    WriteFile(first, bytes);

    TempDir home;
    PtyDriver stub({ kStub, "--text", first }, environment(home));
    ASSERT_TRUE(stub.started());
    ASSERT_TRUE(stub.expect("report.d\\x1B[2Jc\nTotal of Blocks: 1\n")) << stub.output();
    ASSERT_TRUE(stub.expect("Extension of Original: .d\\x1B[2Jc\n"
                            "Comment:\n"
                            "  \\x1B]0;owned\\x07\\x1B[2J\n"
                            "  Destination Directory (if not exists will be created): \\u009B31m\n"
                            "  Grüße\tda\n"))
        << stub.output();
    // The real prompt, which has to follow the comment that imitates it.
    ASSERT_TRUE(stub.expect("Destination Directory (if not exists will be created): ")) << stub.output();
    stub.endInput();
    EXPECT_EQ(stub.wait(), 1);
    // Searches the whole output for the raw bytes, so an unescaped copy in a line that no step
    // expected is caught as well.
    for (const std::string raw : { "\x1b", "\x07", "\xc2\x9b" })
        EXPECT_EQ(stub.output().find(raw), std::string::npos) << stub.output();
}

namespace {

// Whether the process holds a file in folder open (the unite's result while it grows, named
// or not).
bool holdsFileIn(pid_t pid, const std::string& folder)
{
    // With an error code, a process that has already ended gives an empty listing and the answer
    // false, not an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // Each entry is a link to what the descriptor refers to. An unnamed file still shows its
        // folder there, which a listing of the folder itself would not reveal. A descriptor closed
        // in the meantime sets error and is passed over.
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // The slash is part of the comparison, so "/tmp/a/out2/x" does not count as a file in
        // "/tmp/a/out".
        if (!error && target.compare(0, folder.size() + 1, folder + "/") == 0)
            return true;
    }
    return false;
}

} // namespace

// Stops the stub at a moment when its result is known to be open, by key or by kill, during the
// copy or at the next-disk prompt. It has to report the abort, clear its result away and still end
// by that very signal.
TEST(StubTerminal, StopSignalEndsTheUniteAndLeavesNoPartialFile)
{
    enum class Where { Copying, NextDiskPrompt };
    struct Case {
        const char* name;
        int signal;
        bool typed;   // Ctrl-C at the terminal, else sent by kill
        Where where;
    };
    const Case cases[] = {
        { "Ctrl-C while copying", SIGINT, true, Where::Copying },
        { "SIGTERM while copying", SIGTERM, false, Where::Copying },
        { "SIGHUP while copying", SIGHUP, false, Where::Copying },
        { "Ctrl-C at the next-disk prompt", SIGINT, true, Where::NextDiskPrompt },
        { "SIGTERM at the next-disk prompt", SIGTERM, false, Where::NextDiskPrompt },
        { "SIGHUP at the next-disk prompt", SIGHUP, false, Where::NextDiskPrompt },
    };
    TempDir source;
    // More than 2,500,000 bytes in blocks of 1,000,000 make at least three blocks, so report.002
    // exists for the cases that move it away.
    const int64_t blockSize = 1000000;
    WriteFile(source / "report.doc", PatternBytes(2500000, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string first = makeSet(source / "report.doc", dir / "set", blockSize);
        if (c.where == Where::NextDiskPrompt)
            fs::rename(dir / "set/report.002", dir / "report.002");
        const std::string out = dir / "out";

        TempDir home;
        PtyDriver stub({ kStub, "--text", first }, environment(home));
        ASSERT_TRUE(stub.started());
        ASSERT_TRUE(stub.expect("Destination Directory (if not exists will be created): ")) << stub.output();
        // The two branches bring the stub to a standstill in different ways: held output during
        // the copy, or a prompt waiting for an answer.
        if (c.where == Where::Copying) {
            // Output held back from the start: the first progress line waits in the middle of
            // the copy, with the result open.
            stub.press(out + "\n\x13");
        } else {
            stub.type(out);
            ASSERT_TRUE(stub.expect("Ctrl-D to abort: ")) << stub.output();
        }
        // Polls up to 3,000 times with 10 ms between, about 30 seconds, and stops as soon as the
        // result is seen. The assignment inside the condition keeps the last answer for the check
        // below.
        bool holding = false;
        for (int i = 0; i < 3000 && !(holding = holdsFileIn(stub.pid(), out)); ++i)
            ::usleep(10000);
        // A signal sent before the result is open would prove nothing about clearing it away.
        ASSERT_TRUE(holding) << "the unite never opened its result";
        // Byte 3 is Ctrl-C, which the terminal itself turns into SIGINT; the other signals go
        // straight to the process.
        if (c.typed)
            stub.press("\x03");
        else
            stub.signal(c.signal);
        // Ctrl-Q releases the output held by Ctrl-S. Without it the stub could stay blocked in
        // writing and not get its last message out.
        stub.press("\x11");

        // -1 stands for a process ended by a signal and not by an exit; termSignal then tells
        // which signal it was.
        EXPECT_EQ(stub.wait(), -1) << stub.output();
        EXPECT_EQ(stub.termSignal(), c.signal);
        EXPECT_NE(stub.output().find("Uniting of the file '" + out + "/report.doc' from blocks is aborted."),
                  std::string::npos)
            << stub.output();
        // The destination folder itself may stay, but nothing may be left in it.
        EXPECT_EQ(TempDir::names(out), std::vector<std::string> {});
    }
}
