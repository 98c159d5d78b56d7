/*
 * Sets up one engine per call, runs the split unattended and returns the path where reading
 * starts. The kind decides both the first block's extension and the engine flags, so the two stay
 * in step. The callbacks must be in place before Split, which may call them.
 */
#include "SetMaker.h"

#include "MessageTable.h"
#include "SplitHlp.h"

#include <stdexcept>

const char* FirstBlockExt(SetKind kind)
{
    switch (kind) {
    case SetKind::DOS: return ".dos";
    case SetKind::WinSplit: return ".001";
    case SetKind::SelfUniting: return ".exe";
    // Default and Version10 share this extension; only the engine's Version10 flag tells them
    // apart.
    default: return ".tvo";
    }
}

std::string MakeSet(SetKind kind, const std::string& source, const std::string& folder, int64_t blockSize,
                    const std::string& comment, const std::string& stub, bool checksums)
{
    TTalvoSplit engine;
    engine.FileName = source;
    engine.SplitFileName = AddBackslash(folder) + ChangeExt(ExtractFileName(source), FirstBlockExt(kind));
    engine.Size = blockSize;
    engine.DOSCompatible = kind == SetKind::DOS;
    engine.WinSplit = kind == SetKind::WinSplit;
    engine.Version10 = kind == SetKind::Version10;
    engine.MakeSUB = kind == SetKind::SelfUniting;
    engine.Comment = comment;
    engine.WriteChecksums = checksums;
    // Sets of tens of thousands of tiny blocks are made here; nothing needs them on the disk.
    engine.FlushBlocks = TTalvoSplit::TFlushBlocks::Never;
    // A fixture's set takes the place of whatever stands at its names.
    engine.ReplaceOthers = true;
    if (kind == SetKind::SelfUniting) {
        engine.StubFileName = stub;
        engine.StubSize = FileSizeOf(stub);
    }
    std::string infoFile;
    // Agrees to each disk request, keeping the path that comes with one for the information file.
    engine.OnNeedDisk = [&](TTalvoSplit& sender, int32_t, int32_t, std::string& path, bool& cont) {
        if (sender.NeedDiskRequest == TDiskRequest::InformationFile)
            infoFile = path;
        cont = true;
    };
    engine.MessageSink = [](const TEngineMessage& m) { throw std::runtime_error(MessageText(m)); };
    engine.Split();
    // infoFile is still empty here if no information-file request came.
    return kind == SetKind::WinSplit ? infoFile : engine.SplitFileName;
}
