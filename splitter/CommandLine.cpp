/*
 * Turns the arguments of a split, unite or verify command into one engine run and an exit status.
 * RunCommandLine picks the command from the first argument, and the command's function tests its
 * input file before it makes an engine, fills the engine's fields and starts the operation through
 * runEngine. Positions are fixed: keyword, file, then for split and unite the folder, then for
 * split the size; split looks for its switches anywhere in the list. Failures are told on standard
 * error, while verify's closing line goes to standard output.
 */
#include "CommandLine.h"

#include "Engine.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>

namespace {

// tolower takes only unsigned char values or EOF, so each byte comes in as unsigned char; a plain
// char from a UTF-8 name could be negative.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

// Takes "-crc", "/crc" and "/CRC" alike. Only the argument is lowered, so word must be given in
// lower case.
bool hasSwitch(const std::vector<std::string>& args, const std::string& word)
{
    return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
        return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') && lower(arg.substr(1)) == word;
    });
}

void fail(const std::string& text)
{
    std::fprintf(stderr, "talvosplit: %s\n", text.c_str());
}

// The target folder of argument 3: "/" appended, the root when it is missing or empty.
bool targetFolder(const std::vector<std::string>& args, std::string& folder)
{
    folder = AddBackslash(args.size() > 2 ? args[2] : std::string());
    if (!DirExists(folder)) {
        fail("the folder '" + folder + "' does not exist.");
        return false;
    }
    return true;
}

// Runs one engine operation; engine messages go to standard error and count as failure.
template <typename Operation>
int runEngine(TTalvoSplit& engine, Operation operation)
{
    bool reported = false;
    // The sink refers to a local of this call and stays set in the engine afterwards, so a further
    // operation needs its own runEngine.
    engine.MessageSink = [&reported](const TEngineMessage& message) {
        reported = true;
        fail(message.Text);
    };
    try {
        operation();
    } catch (const std::exception& error) {
        fail(error.what());
        return 1;
    }
    // An operation that returns normally has still failed if it sent a message on the way.
    return reported ? 1 : 0;
}

int splitCommand(const std::vector<std::string>& args)
{
    const std::string& source = args[1];
    if (!FileExists(source)) {
        fail("input file '" + source + "' does not exist.");
        return 1;
    }
    const std::string sizeText = args.size() > 3 ? args[3] : std::string();
    int64_t size = 0;
    // from_chars skips no spaces and stops at the first character that is no digit: "700M" reads
    // as 700 with end at the "M", and the test of end refuses it. A number beyond 64 bits comes
    // back as an error, while "-5" is read and falls to the test below.
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (sizeText.empty() || error != std::errc() || end != sizeText.data() + sizeText.size()) {
        fail("the block size '" + sizeText + "' is not a whole number of bytes.");
        return 1;
    }
    if (size < 1) {
        fail("the block size must be 1 byte or more.");
        return 1;
    }
    std::string folder;
    if (!targetFolder(args, folder))
        return 1;

    TTalvoSplit engine;
    engine.Version10 = hasSwitch(args, "ver100");
    engine.DOSCompatible = hasSwitch(args, "dos");
    engine.FileName = source;
    // DOSCompatible must be set by now, since it chooses the extension. The name can follow folder
    // directly because targetFolder has closed it with a slash.
    engine.SplitFileName = folder + ChangeExt(ExtractFileName(source), engine.DOSCompatible ? ".dos" : ".tvo");
    engine.BufferSize = 2048;
    engine.Size = size;
    engine.WriteChecksums = hasSwitch(args, "crc");
    return runEngine(engine, [&] { engine.Split(); });
}

int uniteCommand(const std::vector<std::string>& args)
{
    const std::string& first = args[1];
    if (!FileExists(first)) {
        fail("input file '" + first + "' does not exist.");
        return 1;
    }
    std::string folder;
    if (!targetFolder(args, folder))
        return 1;

    TTalvoSplit engine;
    engine.SplitFileName = first;
    // The unite names the file from the header it reads itself, once.
    engine.TargetFolder = folder;
    engine.BufferSize = 2048;
    // A failure that was reported is returned at once, so Completed is asked only after a run
    // without a message and no failure is told twice.
    const int status = runEngine(engine, [&] { engine.Unite(); });
    if (status != 0)
        return status;
    // The engine stops quietly at the first block it cannot find; a script must not take a
    // short file for the original, and none is left under the original's name.
    if (!engine.Completed) {
        if (!engine.MissingBlock.empty())
            fail("the block '" + engine.MissingBlock + "' is missing; nothing was united.");
        else
            fail("the set '" + first + "' was not united.");
        return 1;
    }
    return 0;
}

int verifyCommand(const std::vector<std::string>& args)
{
    const std::string& first = args[1];
    if (!FileExists(first)) {
        fail("input file '" + first + "' does not exist.");
        return 1;
    }
    TTalvoSplit engine;
    engine.SplitFileName = first;
    const int status = runEngine(engine, [&] { engine.Verify(); });
    if (status != 0)
        return status;
    // The findings go to standard error one by one before the summary, which gives only their
    // number.
    for (const std::string& line : engine.VerifyReport)
        fail(line);
    // The verdict decides, not the length of the report: any value but Verified ends with status
    // 1, even when no line was reported.
    if (engine.ChecksumVerdict != TTalvoSplit::TChecksumVerdict::Verified) {
        std::printf("%s: %zu problem%s found; the set is not whole.\n", first.c_str(), engine.VerifyReport.size(),
                    engine.VerifyReport.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: %lld block%s verified; every checksum matches.\n", first.c_str(),
                static_cast<long long>(engine.VerifiedBlocks), engine.VerifiedBlocks == 1 ? "" : "s");
    return 0;
}

} // namespace

// The keyword is matched in any case but only with "/", unlike the switches. The size tests
// guarantee the args[1] the commands read unchecked; a known keyword without a file gets status 2.
// "/split a" passes here and ends with 1 in splitCommand, as it has no size.
int RunCommandLine(const std::vector<std::string>& args)
{
    const std::string keyword = args.empty() ? std::string() : lower(args[0]);
    if (keyword == "/split" && args.size() >= 2)
        return splitCommand(args);
    if (keyword == "/unite" && args.size() >= 2)
        return uniteCommand(args);
    if (keyword == "/verify" && args.size() >= 2)
        return verifyCommand(args);
    fail("unknown command '" + (args.empty() ? std::string() : args[0])
         + "'; use /split source folder size [/ver100] [/dos] [/crc], /unite first folder, or /verify first.");
    return 2;
}
