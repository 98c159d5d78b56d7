#include "CommandLine.h"
#include "Recovery.h"

#include "BlockFormat.h"
#include "CliPlatform.h"
#include "ChecksumFiles.h"
#include "Engine.h"
#include "MessageTable.h"
#include "ProgramFiles.h"
#include "ProgressLine.h"
#include "ProjectInfo.h"
#include "SizeText.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// A unite of pieces whose end nothing records: everything there was united, but more pieces
// may belong to the set.
constexpr int kMaybeShort = 3;

// Each line of -- help is kept within 80 columns; the manual page and the shell completion
// follow this text. On Windows there is no window, and folders, stop requests and the
// examples are that system's.
const char kHelp[] = R"(Usage:
)"
#ifndef _WIN32
R"(  talvosplit [FILE]                              open the window (FILE selected)
)"
#endif
R"(  talvosplit /split SOURCE FOLDER SIZE [SWITCHES]
  talvosplit /unite FIRST FOLDER [/overwrite] [/complete] [/quiet]
  talvosplit /verify FIRST [/quiet]
  talvosplit /repair FIRST [/quiet]
  talvosplit --help | --version

/split cuts SOURCE into blocks of SIZE bytes, written into FOLDER:
  name.tvo, name.001, name.002, ... (the first block holds a header that
  records the original's name, size, attributes and times).
  SIZE   bytes (1457664); with a unit: K, M, G, T (powers of 1024),
         KB, MB, GB, TB (powers of 1000), KiB, MiB, GiB, TiB (700M, 4GB);
         a name: floppy (1,457,664), cd650 (681,984,000), cd700 (737,280,000),
         dvd (4,700,372,992), fat32 (4,294,967,295);
         or pieces:N, exactly N blocks, none larger than the first.
  Switches:
  /ver100        a set that version 1.0 unites (no attributes, no times)
  /dos           a DOS-compatible set: name.dos, name.001, ... with no header;
                 its first block is name.dos, so tools that join name.001
                 onward (7-Zip, file managers) silently leave it out: join it
                 with cat name.dos name.0* >name.ext, copy /b, or name.bat
  /bat           with /dos: also name.bat, which joins the set on Windows
  /sub           a self-uniting set for Linux: name.exe, name.001, ...;
                 running name.exe unites the set without talvosplit
  /sub:windows   a self-uniting set for Windows
  /crc           also name.crc (the file's CRC-32) and name.sfv (each block's)
  /rec:P         also recovery data of P percent (1-100) of the set: name.par2
                 and name.volNN+MM.par2 (PAR2, read by par2 and MultiPar too).
                 Any P percent of the blocks may be lost or damaged and the set
                 still comes back whole (/rec:10 on 20 blocks: any 2)
  /name:NAME     the original's name when SOURCE is - (standard input, read
                 with /dos only); needed then. A pipe or device is split as -
  /overwrite     replace files at the set's names that are no older set's
                 (an older set of the same name is always replaced)
  /quiet         no progress line
  The sets with a header (all but /dos) hold files of up to 2,147,483,647
  bytes, in blocks of up to that size.

/unite puts the set whose first block (name.tvo, name.exe, name.dos),
  information file (name.wsp) or first piece of another program's set
  (name.ext.000 or .001) is FIRST together again in FOLDER, under the
  original's name and times. A FOLDER of - writes the original to standard
  output. An existing file of that name is kept and the unite refused, unless:
  /overwrite     replace it (and say so)
  /complete      pieces of another program's set whose count nothing records
                 (no .crc, .sfv or .par2) and whose last piece is full: the
                 pieces there are the whole set (else the exit status is 3)
  Lost or damaged blocks are rebuilt from the set's recovery data (.par2)
  while uniting; the set's own files are left as they are.
/verify checks a set against its .crc and .sfv files, and its recovery data,
  without writing anything, and says whether the recovery data can rebuild
  what is lost.
/repair rebuilds the set's lost or damaged block files from its recovery data,
  beside the others; FIRST may be a .par2 file of the set too.

Keywords and switches may be written in any case, with - or /. Without a FOLDER
)"
#ifdef _WIN32
R"(the current folder is used. In a console, standard error
shows a progress line; every message is one line on standard error starting
with "talvosplit:", with control characters shown as \xNN. In a console /unite
names the file it wrote.
)"
#else
R"(the current folder is used. On a terminal, standard error shows a progress line;
every message is one line on standard error starting with "talvosplit:", with
control characters shown as \xNN. On a terminal /unite names the file it wrote.
)"
#endif
R"(
Exit status: 0 the work was done (/unite: the whole original came back,
/verify: every checksum matches, /repair: every block is whole); 1 the work
failed; 3 /unite united every piece there, but nothing records the set's end
and more pieces may belong to it (see /complete); 2 the command line is
)"
#ifdef _WIN32
R"(wrong. Ctrl+C, Ctrl+Break or closing the console stops a run: a unite leaves
nothing behind, and the program ends with status 0xC000013A (-1073741510).

Examples:
  talvosplit /split movie.mkv E:\ cd700
  talvosplit /split backup.img E:\ pieces:5 /dos /bat /crc
  talvosplit /split photos.zip \\server\share 25M /rec:10
  talvosplit /repair E:\photos.tvo
  type notes.txt | talvosplit /split - E:\ 1M /dos /name:notes.txt
  talvosplit /unite E:\movie.tvo C:\Users\me\Videos
)";
#else
R"(wrong. Ctrl-C, SIGTERM or SIGHUP stops a run: a unite leaves nothing behind,
and the program ends by that signal.

Examples:
  talvosplit /split movie.mkv /media/usb cd700
  talvosplit /split backup.img /media/usb pieces:5 /dos /bat /crc
  talvosplit /split photos.tar /media/usb 25M /rec:10
  talvosplit /repair /media/usb/photos.tvo
  tar c photos | talvosplit /split - /media/usb 4G /dos /name:photos.tar
  talvosplit /unite /media/usb/movie.tvo - | mpv -
)";
#endif

// The progress line of the running command, if any: a message first ends it.
TProgressLine* g_line = nullptr;

// The bidirectional control (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) whose three
// bytes start at, or 0.
char32_t bidiControlAt(const std::string& text, size_t at)
{
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const char32_t code = 0x2000 + ((second & 0x3F) << 6) + (third & 0x3F);
    const bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
    return (second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && bidi ? code : 0;
}

// A text as a terminal may show it: control characters (C0, DEL and, in UTF-8, C1) as \xNN and
// direction overrides as \uNNNN, so a name or comment cannot move the cursor, clear the screen,
// fake a prompt or turn a line around.
std::string shown(const std::string& text)
{
    std::string out;
    auto escape = [&out](unsigned char ch) {
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02x", ch);
        out += code;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (ch < 0x20 || ch == 0x7F) {
            escape(ch);
        } else if (ch == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(ch);
            escape(next);
            ++i;
        } else if (const char32_t mark = bidiControlAt(text, i)) {
            // A direction override would show the rest of the line reversed.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", unsigned(mark));
            out += code;
            i += 2;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// Every message of the command line goes through here: one line on standard error.
void fail(const std::string& text)
{
    if (g_line)
        g_line->breakLine();
    PutText(stderr, "talvosplit: " + shown(text) + "\n");
}

// Whether a stop request ended the engine's run (one that came after the run was done did not).
bool stoppedBySignal(const TTalvoSplit& engine)
{
    return StopRequest() != 0 && engine.Stop;
}

// Ends a command a stop request (a signal, Ctrl+C) stopped, after its run has cleaned up: says
// so, then ends as that request ends a program, so a shell or a script sees how it ended.
int endStopped(const std::string& outcome)
{
    const int request = StopRequest();
    fail(std::string("stopped by ") + StopRequestName(request) + "; " + outcome);
    std::fflush(stderr);
    return EndByStopRequest(request);
}

int usage(const std::string& text)
{
    fail(text + " See talvosplit --help.");
    return kUsage;
}

bool isSwitch(const std::string& arg)
{
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/');
}

// The switches of a command, read from all its arguments (a switch among the positional ones
// is also taken as that argument, as it always was).
struct TSwitches {
    bool ver100 = false;
    bool dos = false;
    bool crc = false;
    bool bat = false;
    bool quiet = false;
    bool sub = false;
    bool subWindows = false;
    bool overwrite = false;
    bool complete = false;   // /complete: the pieces there are the whole set
    std::optional<std::string> name;
    int recovery = 0;   // /rec:P
};

// Reads the switches; an argument past the positional ones that is no switch we know is
// refused, so a mistyped switch is never silently ignored. ignoredPosition: an argument the
// form has always ignored (the size given to /unite).
bool readSwitches(const std::vector<std::string>& args, size_t positional, size_t ignoredPosition,
                  TSwitches& switches, std::string& error)
{
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool pastPositions = i > positional;
        if (!isSwitch(arg)) {
            if (pastPositions && i != ignoredPosition) {
                error = "unexpected argument '" + arg + "'.";
                return false;
            }
            continue;
        }
        const std::string word = AsciiLower(arg.substr(1));
        if (word == "ver100")
            switches.ver100 = true;
        else if (word == "dos")
            switches.dos = true;
        else if (word == "crc")
            switches.crc = true;
        else if (word == "bat")
            switches.bat = true;
        else if (word == "quiet")
            switches.quiet = true;
        else if (word == "sub")
            switches.sub = true;
        else if (word == "sub:windows")
            switches.subWindows = true;
        else if (word == "overwrite")
            switches.overwrite = true;
        else if (word == "complete")
            switches.complete = true;
        else if (word.rfind("name:", 0) == 0)
            switches.name = arg.substr(6);
        else if (word.rfind("rec:", 0) == 0) {
            const std::string digits = word.substr(4);
            const bool number = !digits.empty() && digits.size() <= 3
                && digits.find_first_not_of("0123456789") == std::string::npos;
            switches.recovery = number ? std::stoi(digits) : 0;
            if (switches.recovery < 1 || switches.recovery > 100) {
                error = "/rec:P takes the recovery data's share of the set in percent, from 1 to 100; '" + arg
                    + "' is not one.";
                return false;
            }
        }
        else if (pastPositions) {
            error = "unknown switch '" + arg + "'.";
            return false;
        }
    }
    return true;
}

// Whether path names a regular file to read; says why not otherwise. splitting: a pipe or
// device is then pointed to "-", which splits standard input.
bool inputFile(const std::string& path, bool splitting)
{
    if (FileExists(path))
        return true;
    if (FolderExists(path))
        fail("input file '" + path + "' is a folder, not a file.");
    else if (!IdentityOf(path).valid)
        fail("input file '" + path + "' does not exist.");
    else if (splitting)
        fail("input file '" + path + "' is not a regular file; to split what a pipe or device gives, give - as "
             "the source and send it to standard input.");
    else
        fail("input file '" + path + "' is not a regular file.");
    return false;
}

// The target folder of argument 3: "/" appended, the root when it is missing or empty.
bool targetFolder(const std::vector<std::string>& args, std::string& folder)
{
    // Without a folder, or with an empty one, the current folder, as every other tool takes it.
    folder = AddBackslash(args.size() > 2 && !args[2].empty() ? args[2] : std::string("."));
    if (!DirExists(folder)) {
        fail("the folder '" + folder + "' does not exist.");
        return false;
    }
    return true;
}

// Shows the progress of one engine operation on a terminal.
class TProgress {
public:
    TProgress(TTalvoSplit& engine, bool wanted, int64_t total, int64_t blocks)
        : m_engine(engine)
        , m_blocks(blocks)
    {
        if (wanted && TProgressLine::WantedOn(stderr)) {
            m_line = std::make_unique<TProgressLine>(stderr, total);
            g_line = m_line.get();
        }
        // Steps between two looks at the clock and at a stop signal; the line itself is drawn
        // at most ten times a second.
        engine.BufferSize = 8 << 20;
        engine.OnProgress = [this](TTalvoSplit& sender, uint16_t) {
            if (StopRequest() != 0)
                sender.Stop = true;
            if (m_line)
                m_line->update(sender.ProgressBytes, currentBlock(sender), m_blocks);
        };
        if (!engine.OnNeedDisk)
            engine.OnNeedDisk = [this](TTalvoSplit& sender, TDiskNumber disk, TDiskNumber, std::string&, bool&) {
                if (StopRequest() != 0)
                    sender.Stop = true;
                noteDisk(disk);
            };
    }
    ~TProgress()
    {
        g_line = nullptr;
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    bool shown() const { return m_line != nullptr; }
    void noteDisk(TDiskNumber disk)
    {
        // A unite asks for the block after the last one too, to know it is not there.
        if (m_engine.NeedDiskRequest == TDiskRequest::Block && (m_blocks <= 0 || disk <= m_blocks))
            m_block = disk;
        if (m_line)
            m_line->update(m_engine.ProgressBytes, currentBlock(m_engine), m_blocks);
    }
    // Draws the end state of a run that was done.
    void finish()
    {
        if (m_line)
            m_line->finish();
    }

private:
    int64_t currentBlock(const TTalvoSplit& engine) const
    {
        if (m_block == 0)
            return m_blocks > 0 ? std::min(engine.VerifiedBlocks + 1, m_blocks) : engine.VerifiedBlocks + 1;
        return m_block;
    }

    TTalvoSplit& m_engine;
    int64_t m_blocks;
    int64_t m_block = 0;
    std::unique_ptr<TProgressLine> m_line;
};

// Runs one engine operation; engine messages go to standard error and count as failure.
template <typename Operation>
int runEngine(TTalvoSplit& engine, Operation operation)
{
    bool reported = false;
    engine.MessageSink = [&reported](const TEngineMessage& message) {
        reported = true;
        const std::string text = MessageText(message);
        fail(message.id == TEngineMessage::Id::TargetExists ? text + " Add /overwrite to replace it." : text);
    };
    try {
        operation();
    } catch (const std::exception& error) {
        const std::string text = error.what();
        fail(text.find(TTalvoSplit::kNotOfASet) != std::string::npos ? text + " Add /overwrite to replace it." : text);
        return kFailed;
    }
    return reported ? kFailed : kDone;
}

// A name /name: may give: a plain file name that would not make the blocks hidden files.
bool isPlainName(const std::string& name)
{
    return IsPlainFileName(name) && name[0] != '.';
}

// The stub a self-uniting split copies, and its file's length; false after saying why.
bool findStub(bool windows, std::string& path, int64_t& size)
{
    const std::string file = windows ? "talvostub-win64.exe" : "talvostub.exe";
    path = FindStub(file);
    if (path.empty()) {
        fail(std::string(windows ? "the Windows stub" : "the stub") + " program '" + file
             + "' is missing beside talvosplit; it cannot write a self-uniting set.");
        return false;
    }
    size = FileSizeOf(path);
    // A Linux stub shorter than the least stub program is a damaged copy.
    if (windows ? size < 1 : size < kLeastStubSize) {
        fail("the stub program '" + path + "' is damaged (" + std::to_string(size) + " bytes).");
        return false;
    }
    return true;
}

// The paths quoted, joined by commas and a last "and"; past ten of them, how many more there are.
std::string namedFiles(const std::vector<std::string>& paths)
{
    constexpr size_t kNamed = 10;
    const size_t named = std::min(paths.size(), kNamed);
    std::string text;
    for (size_t i = 0; i < named; ++i) {
        if (i > 0)
            text += i + 1 == named && paths.size() <= kNamed ? " and " : ", ";
        text += "'" + paths[i] + "'";
    }
    if (paths.size() > kNamed)
        text += " and " + std::to_string(paths.size() - kNamed) + " more";
    return text;
}

// What a split removed besides writing its set, and what it wrote but could not take back.
void reportSplitCleanup(const TTalvoSplit& engine)
{
    if (!engine.RemovedStaleFiles.empty())
        fail("removed what an older set under the same name left beside the new one: "
             + namedFiles(engine.RemovedStaleFiles) + ".");
    if (!engine.RemovedFiles.empty())
        fail("the split was not completed; the files it had written were removed: " + namedFiles(engine.RemovedFiles)
             + ".");
    if (!engine.LeftFiles.empty())
        fail("the split was not completed; files it had written could not be reached to remove them: "
             + namedFiles(engine.LeftFiles) + ".");
}

int splitCommand(const std::vector<std::string>& args)
{
    TSwitches sw;
    std::string error;
    if (!readSwitches(args, 3, 0, sw, error))
        return usage(error);
    const std::string& source = args[1];
    const bool fromStdin = source == "-";
    const std::string sizeText = args.size() > 3 ? args[3] : std::string();
    TSizeArgument sizeArg;
    if (!ParseSizeArgument(sizeText, sizeArg, error))
        return usage(sizeText.empty() ? "the block size is missing: /split SOURCE FOLDER SIZE." : error);
    if (sw.bat && !sw.dos)
        return usage("/bat writes the batch file of a DOS-compatible set; add /dos.");
    if (sw.sub && sw.subWindows)
        return usage("/sub and /sub:windows cannot be given together.");
    const bool selfUniting = (sw.sub || sw.subWindows) && !sw.dos && !sw.ver100;
    if ((sw.sub || sw.subWindows) && !selfUniting)
        return usage("a self-uniting set cannot also be DOS-compatible or version 1.0 compatible.");
    const bool hasHeader = !sw.dos;
    if (fromStdin) {
        if (hasHeader)
            return usage("a set with a header records the original's size in its first block, so standard input "
                         "(-) can only be split into a DOS-compatible set; add /dos.");
        if (!sw.name)
            return usage("a split of standard input (-) needs the original's name: add /name:NAME.");
        if (!isPlainName(*sw.name))
            return usage("the name '" + WithControlsEscaped(*sw.name) + "' of /name: must be a file name without a folder"
                         + (!sw.name->empty() && (*sw.name)[0] == '.'
                                ? std::string(" that does not start with \".\" (the blocks would be hidden files).")
                                : std::string(" (no \"/\" or \"\\\", no control character).")));
        if (sizeArg.Pieces)
            return usage("pieces:N needs a source whose size is known; standard input has none.");
    } else if (sw.name) {
        return usage("/name: names the file read from standard input; it is used only with the source -.");
    }

    if (sw.complete)
        return usage("/complete is a switch of /unite.");
    if (!fromStdin && !inputFile(source, true))
        return kFailed;
    std::string folder;
    if (!targetFolder(args, folder))
        return kFailed;
    std::string stubPath;
    int64_t stubSize = 0;
    if (selfUniting && !findStub(sw.subWindows, stubPath, stubSize))
        return kFailed;

    const std::string originalName = fromStdin ? *sw.name : ExtractFileName(source);
    const int64_t sourceSize = fromStdin ? -1 : FileSizeOf(source);
    int64_t headerSize = 0;
    if (selfUniting || (hasHeader && !sw.ver100))
        headerSize = stubSize + kHeaderRecordSize + static_cast<int64_t>(ExtractFileExt(originalName).size());
    else if (sw.ver100)
        headerSize = kHeaderRecordSize;
    int64_t blockSize = sizeArg.Bytes;
    if (sizeArg.Pieces) {
        if (sizeArg.Pieces > sourceSize)
            return usage("pieces:" + std::to_string(sizeArg.Pieces) + " asks for more blocks than '" + source
                         + "' has bytes (" + std::to_string(sourceSize) + ").");
        blockSize = BlockSizeForPieces(sourceSize + headerSize, sizeArg.Pieces);
        if (blockSize == 0) {
            const int64_t total = sourceSize + headerSize;
            const int64_t wide = total / sizeArg.Pieces + (total % sizeArg.Pieces != 0 ? 1 : 0);
            const int64_t fewer = total / wide + (total % wide != 0 ? 1 : 0);
            const int64_t narrow = wide - 1;
            const int64_t more = total / narrow + (total % narrow != 0 ? 1 : 0);
            return usage("the " + std::to_string(total) + " bytes of this set cannot be cut into exactly "
                         + std::to_string(sizeArg.Pieces) + " blocks of one size; " + std::to_string(fewer) + " or "
                         + std::to_string(more) + " blocks can be made.");
        }
    }
    if (sizeArg.Pieces && headerSize > 0 && blockSize <= headerSize)
        return usage("blocks of " + std::to_string(blockSize) + " bytes, for pieces:" + std::to_string(sizeArg.Pieces)
                     + ", leave no room for data behind the " + std::to_string(headerSize) + " bytes of "
                     + (selfUniting ? "stub and header" : "header") + " in the first block; ask for fewer blocks.");
    if (hasHeader && blockSize > TTalvoSplit::kMaxHeaderSize)
        return usage("the block size '" + sizeText + "' (" + std::to_string(blockSize) + " bytes) is larger than "
                     "2,147,483,647 bytes, the most a set with a header holds; use /dos for larger blocks.");

    TTalvoSplit engine;
    engine.Version10 = sw.ver100;
    engine.DOSCompatible = sw.dos;
    engine.MakeSUB = selfUniting;
    engine.StubFileName = stubPath;
    engine.StubSize = stubSize;
    engine.MakeBAT = sw.bat;
    engine.FileName = fromStdin ? folder + originalName : source;
    engine.SourceDescriptor = fromStdin ? StandardInputDescriptor() : -1;
    engine.SplitFileName = folder + ChangeExt(originalName, sw.dos ? ".dos" : selfUniting ? ".exe" : ".tvo");
    engine.BufferSize = 2048;
    engine.Size = blockSize;
    engine.WriteChecksums = sw.crc;
    engine.RecoveryPercent = sw.recovery;
    engine.ReplaceOthers = sw.overwrite;
    // The command line never changes the medium between blocks: the whole set is flushed once
    // it is written, before the split is reported done.
    engine.FlushBlocks = TTalvoSplit::TFlushBlocks::AtEnd;
    // The batch file is written where the engine names it, as every block is.
    engine.OnNeedDisk = [](TTalvoSplit&, TDiskNumber, TDiskNumber, std::string&, bool& Continue) {
        Continue = true;
    };
    const int64_t blocks = sourceSize < 0 ? 0 : BlockCountFor(sourceSize, headerSize, blockSize);
    TProgress progress(engine, !sw.quiet, sourceSize, blocks);
    if (progress.shown())
        engine.OnNeedDisk = [&progress](TTalvoSplit&, TDiskNumber disk, TDiskNumber, std::string&, bool& Continue) {
            Continue = true;
            progress.noteDisk(disk);
        };
    // A stop request ends a wait on a pipe that sends nothing.
    SetReadStopCheck([] { return StopRequest() != 0; });
    const int status = runEngine(engine, [&] { engine.Split(); });
    if (stoppedBySignal(engine)) {
        std::string outcome = "the split was not finished";
        auto files = [](size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); };
        if (!engine.RemovedFiles.empty())
            outcome += "; what it wrote was removed (" + files(engine.RemovedFiles.size()) + ")";
        if (!engine.RemovedStaleFiles.empty())
            outcome += "; what was left of the older set it was replacing was removed too ("
                + files(engine.RemovedStaleFiles.size()) + ")";
        if (!engine.LeftFiles.empty())
            outcome += "; " + files(engine.LeftFiles.size()) + " on other disks could not be removed: '"
                + engine.LeftFiles.front() + "'" + (engine.LeftFiles.size() > 1 ? " and more" : "");
        return endStopped(outcome + ".");
    }
    if (status == kDone)
        progress.finish();
    reportSplitCleanup(engine);
    if (status == kDone && engine.RecoveryBlocksMayBeLost >= 0 && IsTerminal(stderr))
        fail("recovery data written: any " + std::to_string(engine.RecoveryBlocksMayBeLost)
             + (engine.RecoveryBlocksMayBeLost == 1 ? " block" : " blocks") + " may be lost or damaged.");
    return status;
}

// The set's size and block count, for the progress line. A set that cannot be read is left
// for the unite or verify to report.
void readFigures(TTalvoSplit& engine, const std::string& first)
{
    try {
        engine.ReadInfo(first);
    } catch (const std::exception&) {
        engine.OriginalSize = 0;
        engine.BlockCount = 0;
    }
}

// What a unite or verify that found blocks without a checksum says of them, in one line.
std::string uncheckedText(const TTalvoSplit& engine, const std::string& first)
{
    const std::string sfv = ChangeExt(first, ".sfv");
    const std::string where = ExtractFileName(FileExists(sfv) ? sfv : ChangeExt(first, ".crc"));
    const bool one = engine.UncheckedBlocks == 1;
    std::string names;
    constexpr size_t kNamed = 10;
    for (size_t i = 0; i < engine.UncheckedNames.size() && i < kNamed; ++i)
        names += (i ? ", '" : "'") + engine.UncheckedNames[i] + "'";
    if (engine.UncheckedNames.size() > kNamed)
        names += " and " + std::to_string(engine.UncheckedNames.size() - kNamed) + " more";
    return std::to_string(engine.UncheckedBlocks) + (one ? " block has" : " blocks have") + " no checksum in '"
        + where + "': " + names + (one ? " is" : " are") + " unchecked.";
}

// A first block that is lost may come back from the set's recovery data: /unite rebuilds it,
// /verify tells whether it can be.
bool lostWithRecoveryData(const std::string& first)
{
    return !EntryExists(first)
        && !RecoveryFilesBeside(ExtractFilePath(first), ChangeExt(ExtractFileName(first), "")).empty();
}

int uniteCommand(const std::vector<std::string>& args)
{
    TSwitches sw;
    std::string error;
    if (!readSwitches(args, 2, 3, sw, error))
        return usage(error);
    const std::string& first = args[1];
    const bool toStdout = args.size() > 2 && args[2] == "-";
    if (toStdout && IsTerminal(stdout))
        return usage("standard output is a terminal; send the united file to a file or a pipe.");
    if (!lostWithRecoveryData(first) && !inputFile(first, false))
        return kFailed;
    std::string folder;
    if (!toStdout && !targetFolder(args, folder))
        return kFailed;

    TTalvoSplit engine;
    engine.SplitFileName = first;
    if (toStdout) {
        engine.TargetDescriptor = StandardOutputDescriptor();
        // A reader that goes away is a write error of ours, told in one line.
        IgnoreBrokenPipe();
    } else {
        // The unite names the file from the header it reads itself, once.
        engine.TargetFolder = folder;
    }
    engine.BufferSize = 2048;
    readFigures(engine, first);
    // A file of the original's name is replaced only when the user says so: a set names its
    // own file, and another's set may name any file in the folder.
    engine.ReplaceExisting = sw.overwrite;
    const std::string expected = folder
        + (engine.OriginalName.empty() ? ChangeExt(ExtractFileName(first), engine.OriginalExt) : engine.OriginalName);
    const FileIdentity before = toStdout ? FileIdentity() : EntryIdentityOf(expected);
    TProgress progress(engine, !sw.quiet, engine.OriginalSize, engine.BlockCount);
    const int status = runEngine(engine, [&] { engine.Unite(); });
    if (stoppedBySignal(engine))
        return endStopped(toStdout && engine.ProgressBytes > 0
                              ? "what was written to standard output stops short of the original."
                              : "nothing was united.");
    // What the recovery data rebuilt or passed over is told however the unite ended.
    if (status != kDone || !engine.Completed)
        for (const std::string& line : engine.RecoveryReport)
            fail(line);
    if (status != kDone)
        return status;
    // The engine stops quietly at the first block it cannot find; a script must not take a
    // short file for the original, and none is left under the original's name.
    if (!engine.Completed) {
        const std::string outcome = toStdout && engine.ProgressBytes > 0
            ? "; what was written to standard output stops short of the original."
            : "; nothing was united.";
        if (!engine.MissingBlock.empty())
            fail("the block '" + engine.MissingBlock + "' is missing" + outcome);
        else
            fail("the set '" + first + "' was not united.");
        return kFailed;
    }
    progress.finish();
    for (const std::string& line : engine.RecoveryReport)
        fail(line);
    if (!engine.RefusedName.empty())
        fail("the batch file of the set names '" + engine.RefusedName + "', which is no plain file name or would be "
             "hidden; the united file was named after the blocks instead.");
    if (engine.EndUnknown && !sw.complete) {
        fail("nothing records how many pieces the set of '" + first + "' has, and its last piece is as large as the "
             "others: more pieces may belong to it, so '" + engine.FileName + "' may not be the whole original. Add "
             "/complete if the set ends there.");
        return kMaybeShort;
    }
    // The file is whole by its size, but not every block of it was checked: said, never
    // called verified. The exit status stays 0, as for a set with no checksum file at all.
    if (engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::PartlyChecked)
        fail(uncheckedText(engine, first) + " The united file is complete, but it is not verified.");
    if (!toStdout) {
        if (before.valid && engine.FileName == expected)
            fail("the existing file '" + engine.FileName + "' was replaced by the united original.");
        else if (IsTerminal(stderr))
            fail("united into '" + engine.FileName + "'.");
    }
    return kDone;
}

int verifyCommand(const std::vector<std::string>& args)
{
    TSwitches sw;
    std::string error;
    if (!readSwitches(args, 1, 0, sw, error))
        return usage(error);
    if (sw.overwrite)
        return usage("/overwrite is a switch of /unite; /verify writes nothing.");
    if (sw.complete)
        return usage("/complete is a switch of /unite.");
    const std::string& first = args[1];
    if (!lostWithRecoveryData(first) && !inputFile(first, false))
        return kFailed;
    TTalvoSplit engine;
    engine.SplitFileName = first;
    readFigures(engine, first);
    TProgress progress(engine, !sw.quiet, engine.OriginalSize, engine.BlockCount);
    const int status = runEngine(engine, [&] { engine.Verify(); });
    if (stoppedBySignal(engine))
        return endStopped("the set was not verified.");
    if (status != kDone)
        return status;
    if (engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::Verified)
        progress.finish();
    for (const std::string& line : engine.VerifyReport)
        fail(line);
    for (const std::string& line : engine.RecoveryReport)
        fail(line);
    if (engine.ChecksumVerdict == TTalvoSplit::TChecksumVerdict::PartlyChecked) {
        fail(uncheckedText(engine, first));
        PrintText(stdout, "%s: every checksum there is matches, but %lld of %lld block%s unchecked; the set is not "
                    "verified.\n", first.c_str(), static_cast<long long>(engine.UncheckedBlocks),
                    static_cast<long long>(engine.VerifiedBlocks), engine.VerifiedBlocks == 1 ? " is" : "s are");
        return kFailed;
    }
    if (engine.ChecksumVerdict != TTalvoSplit::TChecksumVerdict::Verified) {
        PrintText(stdout, "%s: %zu problem%s found; the set is not whole.\n", first.c_str(), engine.VerifyReport.size(),
                    engine.VerifyReport.size() == 1 ? "" : "s");
        return kFailed;
    }
    PrintText(stdout, "%s: %lld block%s verified; every checksum matches.\n", first.c_str(),
                static_cast<long long>(engine.VerifiedBlocks), engine.VerifiedBlocks == 1 ? "" : "s");
    return kDone;
}

int repairCommand(const std::vector<std::string>& args)
{
    TSwitches sw;
    std::string error;
    if (!readSwitches(args, 1, 0, sw, error))
        return usage(error);
    if (sw.overwrite)
        return usage("/overwrite is a switch of /unite; /repair replaces only blocks it found damaged.");
    if (sw.complete)
        return usage("/complete is a switch of /unite.");
    const std::string& first = args[1];
    // The block named may be the lost one; anything else at its name is refused.
    if (EntryExists(first) && !inputFile(first, false))
        return kFailed;
    TTalvoSplit engine;
    engine.SplitFileName = first;
    TProgress progress(engine, !sw.quiet, 0, 0);
    const int status = runEngine(engine, [&] { engine.Repair(); });
    if (stoppedBySignal(engine))
        return endStopped("nothing was repaired.");
    if (status != kDone || !engine.Repaired)
        for (const std::string& line : engine.RecoveryReport)
            fail(line);
    if (status != kDone)
        return status;
    if (!engine.Repaired) {
        fail("the set of '" + first + "' was not repaired.");
        return kFailed;
    }
    progress.finish();
    for (const std::string& line : engine.RecoveryReport)
        PutText(stdout, shown(first + ": " + line) + "\n");
    return kDone;
}

bool isHelp(const std::string& arg)
{
    const std::string word = AsciiLower(arg);
    return word == "--help" || word == "-h" || word == "/?" || word == "/help";
}

bool isVersion(const std::string& arg)
{
    return AsciiLower(arg) == "--version";
}

bool isKeyword(const std::string& arg)
{
    const std::string word = AsciiLower(arg);
    return word == "/split" || word == "/unite" || word == "/verify" || word == "/repair";
}

} // namespace

const char* HelpText()
{
    return kHelp;
}

std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& args)
{
    // Qt's own options and those of its X11 platform, with a value after them or without.
    static const char* const kWithValue[] = { "style", "stylesheet", "platform", "platformpluginpath", "platformtheme",
                                              "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                                              "geometry", "name", "title", "session", "visual", "ncols", "cmap",
                                              "qmljsdebugger" };
    static const char* const kAlone[] = { "reverse", "widgetcount", "nograb", "dograb", "sync", "testability" };
    std::vector<std::string> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t dashes = arg.rfind("--", 0) == 0 ? 2 : arg.rfind('-', 0) == 0 ? 1 : 0;
        if (dashes == 0) {
            kept.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(dashes, equals == std::string::npos ? std::string::npos : equals - dashes);
        const auto named = [&name](const char* option) { return name == option; };
        if (std::any_of(std::begin(kWithValue), std::end(kWithValue), named)) {
            if (equals == std::string::npos)
                ++i;   // the value follows
            continue;
        }
        if (equals == std::string::npos && std::any_of(std::begin(kAlone), std::end(kAlone), named))
            continue;
        kept.push_back(arg);
    }
    return kept;
}

bool IsCommandLine(const std::vector<std::string>& args)
{
    return args.size() >= 2 || (args.size() == 1 && (isHelp(args[0]) || isVersion(args[0]) || isKeyword(args[0])));
}

int RunCommandLine(const std::vector<std::string>& args)
{
    if (!args.empty() && isHelp(args[0])) {
#ifdef _WIN32
        // Text files on Windows end their lines in CR LF (older Notepads show nothing else).
        std::string help;
        for (const char* at = kHelp; *at; ++at)
            help += *at == '\n' ? std::string("\r\n") : std::string(1, *at);
        PutText(stdout, help);
#else
        PutText(stdout, kHelp);
#endif
        // A write that failed before the flush leaves its mark in the stream's error flag.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : kFailed;
    }
    if (!args.empty() && isVersion(args[0])) {
        PrintText(stdout, "talvosplit %s\n", kProjectVersion);
        return std::fflush(stdout) == 0 ? kDone : kFailed;
    }
    const std::string keyword = args.empty() ? std::string() : AsciiLower(args[0]);
    if (isKeyword(keyword) && args.size() < 2)
        return usage(keyword + " needs " + (keyword == "/split" ? "a source, a folder and a size." : "a first block."));
    if (isKeyword(keyword))
        CatchStopRequests();
    if (keyword == "/split")
        return splitCommand(args);
    if (keyword == "/unite")
        return uniteCommand(args);
    if (keyword == "/verify")
        return verifyCommand(args);
    if (keyword == "/repair")
        return repairCommand(args);
    return usage("unknown command '" + (args.empty() ? std::string() : args[0]) + "'.");
}
