// Feeds arbitrary bytes to the readers of outside input: the first-block header (at offset 0
// and behind a small stub size) and the information file, then unites from them. Any crash,
// sanitizer report or broken promise below is a finding.
#include "Engine.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string scratchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/talvo-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        static std::string folder = made;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/";
    }();
    return folder;
}

void writeInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

bool signatureAt(const uint8_t* data, size_t size, size_t offset)
{
    if (offset + kSignatureSize > size)
        return false;
    return std::equal(kSignatureV10.begin(), kSignatureV10.end(), data + offset)
        || std::equal(kSignatureV11.begin(), kSignatureV11.end(), data + offset);
}

void expectCleared(const TTalvoSplit& engine)
{
    if (engine.OriginalSize != 0 || !engine.OriginalExt.empty() || engine.BlockCount != 0 || engine.NativeSet)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = scratchFolder();
    const std::string block = folder + "in.tvo";
    const std::string info = folder + "in.wsp";
    const std::string target = folder + "out.bin";
    writeInput(block, data, size);
    writeInput(info, data, size);

    TTalvoSplit engine;
    engine.MessageSink = [](const TEngineMessage&) {};
    engine.BufferSize = 64;

    for (int64_t stub : { int64_t(0), int64_t(size ? data[0] % 8 : 0) }) {
        engine.StubSize = stub;
        try {
            engine.ReadInfo(block);
            if (!signatureAt(data, size, static_cast<size_t>(stub)))
                expectCleared(engine);
        } catch (const EFileError&) {
            std::abort();   // the file exists: reading its header never raises
        }

        std::remove(target.c_str());
        engine.SplitFileName = block;
        engine.FileName = target;
        try {
            engine.Unite();
        } catch (const EFileError&) {
        }
        // An extension that could leave the folder is refused before anything is created.
        if (!TTalvoSplit::IsSafeExtension(engine.OriginalExt) && FileExists(target))
            std::abort();
    }

    engine.StubSize = 0;
    try {
        engine.ReadInfo(info);
        if (!engine.WinSplit || engine.OriginalExt.empty() || engine.OriginalExt[0] != '.')
            std::abort();
    } catch (const EFileError&) {
        if (size != 0)
            std::abort();   // only an empty information file has no first line
    }
    std::remove(target.c_str());
    engine.SplitFileName = info;
    engine.FileName = target;
    try {
        engine.Unite();
    } catch (const EFileError&) {
    }
    return 0;
}
