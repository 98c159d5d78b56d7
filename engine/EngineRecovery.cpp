// TTalvoSplit's use of recovery data: writing it after a split, rebuilding lost or damaged
// blocks before a unite, checking with Verify and repairing a set in place.
#include "Engine.h"
#include "EngineShared.h"

#include "MessageTable.h"
#include "ProjectInfo.h"
#include "Recovery.h"
#include "SplitHlp.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

namespace {

// The name the recovery files of a set start with: a first block's name without its last
// extension ("movie.avi" of "movie.avi.001", "name" of "name.tvo"), or a recovery file's
// own name without ".par2" and ".volN+M".
std::string stemOf(const std::string& name)
{
    std::string stem = ChangeExt(name, "");
    const std::string ext = ExtractFileExt(name);
    if (ext.size() == 5 && (ext == ".par2" || ext == ".PAR2" || ext == ".Par2")) {
        const std::string volume = ExtractFileExt(stem);
        if (volume.size() > 4 && (volume.compare(0, 4, ".vol") == 0 || volume.compare(0, 4, ".VOL") == 0))
            stem = ChangeExt(stem, "");
    }
    return stem;
}

bool isRecoveryFileName(const std::string& name)
{
    const std::string ext = ExtractFileExt(name);
    return ext.size() == 5 && (ext[1] == 'p' || ext[1] == 'P') && (ext[2] == 'a' || ext[2] == 'A')
        && (ext[3] == 'r' || ext[3] == 'R') && ext[4] == '2';
}

TMessageArgument blocksText(int64_t count)
{
    return TMessageArgument(TMessagePart::Blocks, { count });
}

// "2 blocks missing, 1 damaged"
TMessageArgument lossText(const TRecoveryScan& scan)
{
    if (scan.missingFiles && scan.damagedFiles)
        return TMessageArgument(TMessagePart::LossMissingAndDamaged,
                                { blocksText(scan.missingFiles), scan.damagedFiles });
    if (scan.missingFiles)
        return TMessageArgument(TMessagePart::LossMissing, { blocksText(scan.missingFiles) });
    return TMessageArgument(TMessagePart::LossDamaged, { blocksText(scan.damagedFiles) });
}

TMessageArgument shortText(const TRecoveryScan& scan)
{
    const int64_t more = scan.missingSlices - scan.recoverySlices;
    return TMessageArgument(TMessagePart::RecoverySlicesShort, { scan.recoverySlices, scan.missingSlices, more });
}

TMessageArgument capacityText(const TRecoveryScan& scan)
{
    return TMessageArgument(TMessagePart::RecoveryCapacity, { scan.missingSlices, scan.recoverySlices });
}

// The report line of a block rebuilt from the recovery data, or restored from the file that
// holds its bytes under another name.
std::string rebuiltLine(const TRecoveryScan::TFileState& state)
{
    if (!state.source.empty())
        return MessagePartText(TMessagePart::ReportRestoredFrom, { state.entry->name, ExtractFileName(state.source) });
    return MessagePartText(state.present ? TMessagePart::ReportDamagedRebuilt : TMessagePart::ReportMissingRebuilt,
                           { state.entry->name });
}

// Whether name is one of the files of the set of stem that its recovery data may rebuild: the
// first block or information file, and the blocks of the set's own numbering up to lastNumber.
// Checksum, batch and recovery files, and whatever else a recovery set may describe, are not.
bool isOwnFileName(const std::string& name, const std::string& stem, int64_t lastNumber)
{
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.')
        return false;
    const std::string ext = name.substr(stem.size());
    if (engine_shared::isFirstFileExtension(ext))
        return true;
    // Numbered as our blocks (".001", ".1000") or other programs' pieces (".0001"): three digits or more.
    const int64_t number = engine_shared::extensionNumber(ext);
    return ext.size() >= 4 && ext.size() <= 7 && number >= 0 && number <= lastNumber;
}

// A folder of links to a set's files, with rebuilt files among them, removed again with it.
class TShadowFolder {
public:
    ~TShadowFolder()
    {
        if (path.empty())
            return;
        for (const std::string& name : FolderEntryNames(path)) {
            try {
                RemoveEntry(path + name);
            } catch (const EFileError&) {
            }
        }
        try {
            RemoveFolder(path);
        } catch (const EFileError&) {
        }
    }
    std::string path;
};

} // namespace

void TTalvoSplit::removeShadowFolder(const std::string& path)
{
    TShadowFolder shadow;
    shadow.path = path;
}

int64_t TTalvoSplit::RecoveryBlocksFor(int64_t blockCount, int64_t blockSize, int64_t originalSize, int percent)
{
    return BlocksMayBeLostFor(blockCount, blockSize, originalSize, percent);
}

bool TTalvoSplit::recoveryProgress(int64_t done, int64_t total)
{
    if (OnProgress)
        OnProgress(*this, static_cast<uint16_t>(total > 0 ? done * 100 / total : 100));
    return !Stop;
}

void TTalvoSplit::writeRecovery(const std::string& firstWritten, const std::vector<std::string>& inputs)
{
    using Id = TEngineMessage::Id;
    const std::string folder = ExtractFilePath(firstWritten);
    auto notWritten = [&](const TMessageArgument& reason) {
        showMessage(Id::RecoveryNotWritten, { firstWritten, reason }, TMessageIcon::Warning, firstWritten);
    };
    std::vector<int64_t> sizes;
    for (const std::string& input : inputs) {
        int64_t size = 0;
        if (ExtractFilePath(input) != folder) {
            notWritten(TMessageArgument(TMessagePart::ReasonBlockElsewhere, { input }));
            return;
        }
        // A block on a medium that was swapped away is not the block written.
        bool same = false;
        for (const TWrittenFile& written : m_written)
            same = same || (written.path == input && IdentityOf(input) == written.identity);
        if (!same || !StatSize(input, size)) {
            notWritten(TMessageArgument(TMessagePart::ReasonBlockGone, { input }));
            return;
        }
        sizes.push_back(size);
    }
    // A set of an empty original holds nothing to rebuild: it is whole as written, and has
    // no recovery data.
    if (std::all_of(sizes.begin(), sizes.end(), [](int64_t size) { return size == 0; }))
        return;
    TRecoveryPlan plan;
    std::string error;
    if (!PlanRecovery(sizes, RecoveryPercent, plan, error)) {
        notWritten(error);
        return;
    }
    const std::string base = ChangeExt(firstWritten, "");
    std::vector<std::string> paths { base + ".par2" };
    for (const auto& [first, count] : RecoveryVolumes(plan.RecoverySlices))
        paths.push_back(RecoveryVolumeName(base, first, count, plan.RecoverySlices));
    // Removed unless all are put in place: the recovery files belong together.
    TTemporaryFiles files;
    std::vector<std::string> places;
    for (std::string path : paths) {
        bool Continue = true;
        NeedDiskRequest = TDiskRequest::RecoveryFile;
        if (OnNeedDisk)
            OnNeedDisk(*this, 0, 4, path, Continue);
        if (Stop)
            return;
        if (!Continue) {
            // The recovery files belong together: one left out leaves the others of no use to
            // say how much they protect.
            notWritten(TMessageArgument(TMessagePart::ReasonRecoveryFileUnwanted, { path }));
            return;
        }
        clearPlaceFor(path, true);
        files.create(path);
        places.push_back(path);
    }
    std::vector<TFile*> outputs;
    for (size_t i = 0; i < files.size(); ++i)
        outputs.push_back(&files[i]);
    // The blocks go to the disk while their recovery data is computed: the flush that ends the
    // split then finds them there.
    std::exception_ptr flushFailure;
    struct TJoiner {
        std::thread thread;
        ~TJoiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } flusher;
    if (FlushBlocks == TFlushBlocks::AtEnd)
        flusher.thread = std::thread([&inputs, &flushFailure] {
            try {
                for (const std::string& input : inputs)
                    TFile::OpenRead(input).flushData();
            } catch (...) {
                flushFailure = std::current_exception();
            }
        });
    try {
        WriteRecoveryFiles(inputs, plan, std::string("Created by Talvo split ") + TALVO_VERSION + ", " + kProjectHomePage,
                           outputs, [this](int64_t done, int64_t total) { return recoveryProgress(done, total); });
    } catch (const TRecoveryStopped&) {
        return;
    }
    if (flusher.thread.joinable())
        flusher.thread.join();
    if (flushFailure)
        std::rethrow_exception(flushFailure);
    for (size_t i = 0; i < files.size(); ++i) {
        SetNewFileMode(files[i], 0);
        if (FlushBlocks == TFlushBlocks::EachBlock)
            files[i].flushData();
        else if (FlushBlocks == TFlushBlocks::AtEnd)
            files[i].startWriteBack(0, files[i].size());
        const int64_t size = files[i].size();
        files.place(i, places[i], true);
        m_written.push_back({ places[i], IdentityOf(places[i]), size });
    }
    RecoveryBlocksMayBeLost = plan.BlocksMayBeLost;
}

void TTalvoSplit::reportPassedOver(const TRecoveryScan& scan)
{
    // A recovery file may describe thousands of files: the first are named, the rest counted.
    constexpr size_t kNamed = 10;
    for (size_t i = 0; i < scan.passedOver.size() && i < kNamed; ++i)
        RecoveryReport.push_back(MessagePartText(TMessagePart::ReportPassedOver, { scan.passedOver[i] }));
    if (scan.passedOver.size() > kNamed)
        RecoveryReport.push_back(
            MessagePartText(TMessagePart::ReportMorePassedOver, { int64_t(scan.passedOver.size() - kNamed) }));
}

TRecoveryScan TTalvoSplit::scanOwnFiles(const par2::TRecoverySet& set, const std::string& folder, const std::string& stem)
{
    TRecoveryScan scan = ScanRecoverySet(
        set, folder, [this](int64_t done, int64_t total) { return recoveryProgress(done, total); },
        [&stem](const std::string& name) { return isOwnFileName(name, stem, kMaxRecoveryFiles); });
    // A first block or information file the recovery data finds whole tells how many blocks
    // the set has: numbers past them are no blocks of it.
    for (const auto& state : scan.files) {
        const std::string ext = ExtractFileExt(state.entry->name);
        if (!state.whole || ChangeExt(state.entry->name, "") != stem || (ext != ".tvo" && ext != ".exe" && ext != ".wsp"))
            continue;
        TTalvoSplit probe { TUniteOnly {} };
        probe.MessageSink = [](const TEngineMessage&) {};
        try {
            probe.ReadInfo(state.path);
        } catch (const EFileError&) {
            continue;
        }
        if (probe.ForeignSet || probe.BlockCount < 1)
            continue;
        const int64_t last = probe.WinSplit ? probe.BlockCount : probe.BlockCount - 1;
        for (auto& other : scan.files)
            other.own = other.own && isOwnFileName(other.entry->name, stem, last);
        break;
    }
    // A set's first block is of one kind: where one is there, first blocks of the other kinds
    // the recovery data describes are not the set's. And a set none of whose files is there is
    // no set to rebuild in this folder.
    auto firstKind = engine_shared::isFirstFileExtension;
    bool firstThere = false;
    bool anyThere = false;
    for (const auto& state : scan.files) {
        firstThere = firstThere || (state.own && firstKind(ExtractFileExt(state.entry->name)) && EntryExists(state.path));
        anyThere = anyThere || (state.own && EntryExists(state.path));
    }
    for (auto& state : scan.files)
        if (state.own && ((firstThere && firstKind(ExtractFileExt(state.entry->name)) && !EntryExists(state.path)) || !anyThere))
            state.own = false;
    TallyRecoveryScan(scan);
    // Blocks swapped or renamed are found by their bytes, as par2 finds them.
    FindMovedFiles(scan, folder);
    return scan;
}

bool TTalvoSplit::lookWithRecovery(const TMessageArgument& refusalTail, par2::TRecoverySet& set, TRecoveryScan& scan,
                                   bool& found)
{
    const std::string folder = ExtractFilePath(SplitFileName);
    const std::string name = ExtractFileName(SplitFileName);
    std::string error;
    if (!FindRecoverySet(folder, stemOf(name), name, set, found, error)) {
        showMessage(TEngineMessage::Id::RecoveryUnusable,
                    { TMessageArgument(TMessagePart::RecoveryBesideUnusable, { SplitFileName, error, refusalTail }) },
                    TMessageIcon::Error, SplitFileName);
        return false;
    }
    if (!found)
        return true;
    try {
        scan = scanOwnFiles(set, folder, stemOf(name));
    } catch (const TRecoveryStopped&) {
        return false;
    }
    reportPassedOver(scan);
    return true;
}

bool TTalvoSplit::rebuildForUnite(std::string& shadowFolder)
{
    using Id = TEngineMessage::Id;
    const std::string folder = ExtractFilePath(SplitFileName);
    const std::string name = ExtractFileName(SplitFileName);
    par2::TRecoverySet set;
    TRecoveryScan scan;
    bool found = false;
    std::string error;
    if (!lookWithRecovery(TMessagePart::TailNothingUnited, set, scan, found))
        return false;
    m_recoveryFound = found;
    if (!found || (scan.missingFiles == 0 && scan.damagedFiles == 0))
        return true;
    if (!scan.repairable()) {
        showMessage(Id::RecoveryShort,
                    { TMessageArgument(TMessagePart::NamedSetBeyondRecovery,
                                       { SplitFileName, lossText(scan), shortText(scan) }) },
                    TMessageIcon::Error, SplitFileName);
        return false;
    }
    for (const auto& state : scan.files)
        if (state.own && state.obstructed) {
            showMessage(Id::BlockNotAFile,
                        { TMessageArgument(TMessagePart::BlockCannotBeRead, { state.path, TMessagePart::ReasonNotAFile,
                                                                              TMessagePart::TailNothingUnited }) },
                        TMessageIcon::Error, state.path);
            return false;
        }

    // The set's folder stays as it is: the rebuilt blocks go into a folder of their own beside
    // the file to create (else the system's temporary folder), with links to the rest.
    const std::string resolved = ResolvedFolder(folder.empty() ? std::string(".") : folder);
    std::vector<std::string> places;
    if (TargetDescriptor < 0) {
        if (!TargetFolder.empty())
            places.push_back(TargetFolder);
        else if (!FileName.empty())
            places.push_back(ExtractFilePath(FileName).empty() ? std::string(".") : ExtractFilePath(FileName));
    }
    const char* temporary = std::getenv("TMPDIR");
    places.push_back(temporary && *temporary ? temporary : "/tmp");
    auto shadow = std::make_unique<TShadowFolder>();
    for (const std::string& place : places) {
        try {
            shadow->path = MakeOwnFolder(place);
            break;
        } catch (const EFileError&) {
            if (&place == &places.back())
                throw;
        }
    }
    std::vector<size_t> order;
    TTemporaryFiles rebuilt;
    for (size_t f = 0; f < scan.files.size(); ++f) {
        if (scan.files[f].whole || !scan.files[f].own)
            continue;
        order.push_back(f);
        rebuilt.create(shadow->path + scan.files[f].entry->name);
    }
    std::vector<TFile*> outputs;
    for (size_t k = 0; k < rebuilt.size(); ++k)
        outputs.push_back(&rebuilt[k]);
    bool done = false;
    try {
        done = RebuildFiles(set, scan, order, outputs,
                            [this](int64_t d, int64_t t) { return recoveryProgress(d, t); }, error);
    } catch (const TRecoveryStopped&) {
        return false;
    }
    if (!done) {
        rebuilt.discard();
        showMessage(Id::RecoveryShort,
                    { TMessageArgument(TMessagePart::NamedSetNotRebuilt, { SplitFileName, lossText(scan), error }) },
                    TMessageIcon::Error, SplitFileName);
        return false;
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& state = scan.files[order[k]];
        rebuilt.place(k, shadow->path + state.entry->name, false);
        RecoveryReport.push_back(rebuiltLine(state));
    }
    // Everything else of the set's name is linked: the other blocks, checksum, information
    // and batch files.
    const std::string prefix = stemOf(name) + ".";
    for (const std::string& entry : FolderEntryNames(folder)) {
        if (entry.compare(0, prefix.size(), prefix) != 0 || EntryExists(shadow->path + entry))
            continue;
        if (FileExists(folder + entry))
            MakeLink(resolved + entry, shadow->path + entry);
    }
    for (const auto& state : scan.files)
        if (state.own && state.whole && !EntryExists(shadow->path + state.entry->name))
            MakeLink(resolved + state.entry->name, shadow->path + state.entry->name);
    shadowFolder = shadow->path;
    shadow->path.clear();
    return true;
}

bool TTalvoSplit::verifyWithRecovery(bool& found)
{
    par2::TRecoverySet set;
    TRecoveryScan scan;
    if (!lookWithRecovery(TMessagePart::TailFullStop, set, scan, found))
        return false;
    if (!found)
        return true;
    const int64_t own = std::count_if(scan.files.begin(), scan.files.end(), [](const auto& state) { return state.own; });
    if (scan.missingFiles == 0 && scan.damagedFiles == 0) {
        Repairable = true;
        VerifiedBlocks = own;
        return true;
    }
    for (const auto& state : scan.files) {
        if (!state.own)
            continue;
        if (state.obstructed)
            VerifyReport.push_back(MessagePartText(TMessagePart::ReportBlockNotAFile, { state.entry->name }));
        else if (!state.present)
            VerifyReport.push_back(MessagePartText(TMessagePart::ReportBlockMissing, { state.entry->name }));
        else if (!state.whole)
            VerifyReport.push_back(MessagePartText(TMessagePart::BlockDamaged, { state.entry->name }));
        if (!state.source.empty())
            RecoveryReport.push_back(
                MessagePartText(TMessagePart::ReportFoundUnder, { state.entry->name, ExtractFileName(state.source) }));
    }
    // What stands in a block's place and is no file, a repair refuses to replace.
    Repairable = scan.repairable() && scan.obstructedFiles == 0;
    if (scan.obstructedFiles == 0)
        RecoveryReport.push_back(MessageArgumentText(
            Repairable ? TMessageArgument(TMessagePart::ReportRepairable, { lossText(scan), capacityText(scan) })
                       : TMessageArgument(TMessagePart::ReportNotRepairable, { lossText(scan), shortText(scan) })));
    ChecksumVerdict = TChecksumVerdict::Damaged;
    return false;
}

void TTalvoSplit::Repair()
{
    using Id = TEngineMessage::Id;
    Stop = false;
    RecoveryReport.clear();
    Repaired = false;
    const std::string folder = ExtractFilePath(SplitFileName);
    const std::string name = ExtractFileName(SplitFileName);
    par2::TRecoverySet set;
    bool found = false;
    std::string error;
    const bool fromRecoveryFile = isRecoveryFileName(name);
    // From a recovery file, its own set (any file it protects will do); from a block, the set that
    // protects it.
    std::string protectedName = name;
    // The set whose blocks may be rebuilt: a recovery file's own name need not be its set's
    // ("recovery.par2" over "data.bin.001" ...): it is the set most of the files described belong to.
    std::string stem = stemOf(name);
    if (fromRecoveryFile) {
        if (!canStart(SplitFileName, TMessageIcon::Error, false, false))
            return;
        std::map<std::string, std::pair<int64_t, std::string>> sets;
        for (const auto& candidate : par2::ReadRecoveryFiles({ SplitFileName }))
            for (const auto& [id, file] : candidate.files) {
                const std::string its = ChangeExt(file.name, "");
                if (file.described && isOwnFileName(file.name, its, kMaxRecoveryFiles)) {
                    auto& [count, example] = sets[its];
                    count += 2;
                    example = file.name;
                }
            }
        int64_t best = -1;
        for (const auto& [its, found] : sets) {
            const int64_t score = found.first + (its == stem);
            if (score > best) {
                best = score;
                protectedName = found.second;
            }
        }
        if (best >= 0)
            stem = ChangeExt(protectedName, "");
    }
    if (!FindRecoverySet(folder, stemOf(name), protectedName, set, found, error,
                         fromRecoveryFile ? SplitFileName : std::string())) {
        showMessage(Id::RecoveryUnusable,
                    { TMessageArgument(TMessagePart::RecoveryOfUnusable, { SplitFileName, error }) },
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    if (!found) {
        showMessage(Id::NoRecoveryData, { SplitFileName }, TMessageIcon::Error, SplitFileName);
        return;
    }
    TRecoveryScan scan;
    try {
        scan = scanOwnFiles(set, folder, stem);
    } catch (const TRecoveryStopped&) {
        return;
    }
    reportPassedOver(scan);
    if (scan.missingFiles == 0 && scan.damagedFiles == 0) {
        Repaired = true;
        const int64_t own = std::count_if(scan.files.begin(), scan.files.end(), [](const auto& state) { return state.own; });
        RecoveryReport.push_back(MessagePartText(TMessagePart::ReportAllWhole, { blocksText(own) }));
        return;
    }
    if (!scan.repairable()) {
        showMessage(Id::RecoveryShort,
                    { TMessageArgument(TMessagePart::SetBeyondRecovery, { lossText(scan), shortText(scan) }) },
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    std::vector<size_t> order;
    for (size_t f = 0; f < scan.files.size(); ++f) {
        const auto& state = scan.files[f];
        if (state.whole || !state.own)
            continue;
        if (state.obstructed) {
            showMessage(Id::BlockNotAFile, { TMessageArgument(TMessagePart::BlockCannotBeRepaired, { state.path }) },
                        TMessageIcon::Error, state.path);
            return;
        }
        order.push_back(f);
    }
    TTemporaryFiles rebuilt;
    for (size_t f : order)
        rebuilt.create(scan.files[f].path);
    std::vector<TFile*> outputs;
    for (size_t k = 0; k < rebuilt.size(); ++k)
        outputs.push_back(&rebuilt[k]);
    bool done = false;
    try {
        done = RebuildFiles(set, scan, order, outputs, [this](int64_t d, int64_t t) { return recoveryProgress(d, t); },
                            error);
    } catch (const TRecoveryStopped&) {
        return;
    }
    if (!done) {
        rebuilt.discard();
        showMessage(Id::RecoveryShort, { TMessageArgument(TMessagePart::SetNotRebuilt, { lossText(scan), error }) },
                    TMessageIcon::Error, SplitFileName);
        return;
    }
    // Each file takes its place only while its name still holds what the scan saw there.
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& state = scan.files[order[k]];
        const FileIdentity now = EntryIdentityOf(state.path);
        if (state.present ? !(now == state.identity) && !(IdentityOf(state.path) == state.identity) : now.valid) {
            rebuilt.discard();
            showMessage(Id::RecoveryChanged, { state.path }, TMessageIcon::Error, state.path);
            return;
        }
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& state = scan.files[order[k]];
        SetNewFileMode(rebuilt[k], 0);
        rebuilt[k].flushData();
        rebuilt.place(k, state.path, state.present);
        RecoveryReport.push_back(rebuiltLine(state));
    }
    Repaired = true;
}
