// TTalvoSplit: splits a file into a block set, reads a set's header and unites a set.
// Operations run synchronously on the caller's thread; the caller hears back only through
// OnNeedDisk, OnProgress and the message sink. File-layer failures throw EFileError.
//
// One engine serves every program. The stubs build theirs with TTalvoSplit(TUniteOnly): it
// inspects and unites, and leaves out what a unite does beyond copying blocks (checking them
// against the checksum files beside the set, rebuilding lost ones from recovery data), so none
// of that code, nor the libraries it needs, is linked into a stub.
#pragma once

#include "BlockFormat.h"
#include "EngineMessage.h"
#include "FileLayer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TTalvoSplit;
struct TSfvEntry;
struct TRecoveryScan;
namespace par2 {
struct TRecoverySet;
}

class TUniteExtras;
class TUniteChecks;

using TDiskNumber = int32_t;

// Asked before each block (and the information and batch files): the handler may change Path
// (later names follow it) or clear Continue to end the run.
using TNeedDiskEvent = std::function<void(TTalvoSplit& Sender, TDiskNumber DiskID, TDiskNumber NumOfDisks,
                                          std::string& Path, bool& Continue)>;
// What an OnNeedDisk call asks for: a handler reads Sender.NeedDiskRequest rather than the
// numbers, which keep their old meaning (a block's number and the count; 0 and 4 for the
// information, checksum and recovery files; 2147483647 and 4 for the batch file).
enum class TDiskRequest { Block, InformationFile, ChecksumFile, RecoveryFile, BatchFile };
// Percentage of the current block done, after each buffer.
using TProgressEvent = std::function<void(TTalvoSplit& Sender, uint16_t PercentDone)>;

using TMessageSink = std::function<void(const TEngineMessage& message)>;

// Writes the message's text as one line to standard error.
void WriteMessageToStdErr(const TEngineMessage& message);

// What reading a set tells of it and its original: ReadInfo, and each unite and verify as it
// opens the set. Every reading starts from these defaults (see TTalvoSplit::clearResults).
struct TSetResults {
    // OriginalExt is also what a split read from the original's name.
    std::string OriginalExt;
    int64_t OriginalSize = 0;
    int64_t BlockCount = 0;
    uint32_t OriginalAttr = 0;
    uint32_t OriginalCreated = 0;
    uint32_t OriginalAccessed = 0;
    uint32_t OriginalModified = 0;

    // Where the header of the last inspected or united first block starts: StubSize, or the
    // length of the stub program found ahead of it when StubSize is 0.
    int64_t HeaderOffset = 0;
    // The name of the file a unite creates, as the set gives it (first block's name with the
    // set's extension, or a foreign set's own name).
    std::string OriginalName;
    // Inspection and unite of a set that records no name of its own (a DOS-compatible set with
    // neither a checksum nor a batch file beside it): OriginalName is then only the blocks'
    // base name, for the user to confirm or change.
    bool NameGuessed = false;

    // A set without a header that runs from piece to piece (inspection, unite, verify): pieces
    // written by another program, "name.ext.001", "name.ext.002", ... (or from ".000"), or
    // "name.001", ... with "name.crc" beside it; and a DOS-compatible set, "name.dos",
    // "name.001", ..., for which DOSCompatible is set too. OriginalName is the name a .crc
    // beside the set records, else (DOS-compatible) the name its batch file writes, else the
    // pieces' base name (then NameGuessed). A caller that unites under a name of the user's
    // own leaves TargetFolder empty and sets FileName.
    bool ForeignSet = false;
    // A set without a header whose end nothing records: no size in a .crc or batch file, no
    // .sfv or recovery data beside it, and its last piece as large as its first. Its pieces
    // may go on past the last one there; a unite of it is whole only as far as they go.
    bool EndUnknown = false;
    // A name the set's batch file gives that is no plain file name, or starts with "." (a
    // hidden file): not taken, and the set is named as if there were none.
    std::string RefusedName;
};

class TTalvoSplit : public TSetResults {
public:
    // The whole engine: split, unite with checksum files and recovery data, verify, repair.
    TTalvoSplit();
    // An engine that inspects and unites a set as its blocks stand, for the self-uniting stubs.
    struct TUniteOnly {};
    explicit TTalvoSplit(TUniteOnly);

    // Settings of a run.
    std::string FileName;        // split: the file to split; unite: the file to create
    // Unite: when set, the file to create is named from the header the unite itself reads:
    // this folder, the first block's name and the set's extension. FileName then tells it.
    std::string TargetFolder;
    // Unite: whether a file that already has the target's name may be replaced.
    bool ReplaceExisting = true;
    // Unite: when set, the name the caller expects the set to give (what an earlier ReadInfo
    // put in OriginalName, say, when it asked the user about replacing that file). A set that
    // names another file by the time the unite reads it is refused.
    std::string ExpectedName;
    std::string SplitFileName;   // the first block, or a WinSplit information file
    int64_t Size = 1457664;      // block size in bytes
    int32_t BufferSize = 1457664;
    int64_t StubSize = 0;        // bytes of stub program ahead of a self-uniting header
    std::string StubFileName;
    bool MakeSUB = false;
    bool DelAfterUnite = false;
    TNeedDiskEvent OnNeedDisk;
    TDiskRequest NeedDiskRequest = TDiskRequest::Block;   // set before each OnNeedDisk call
    TProgressEvent OnProgress;

    bool DOSCompatible = false;
    bool WinSplit = false;
    bool MakeBAT = false;
    // Split: also write "name.crc" (the original's name, size and CRC-32) and "name.sfv" (each
    // block's name and CRC-32) beside the first block.
    bool WriteChecksums = false;
    // Split: when the blocks and the checksum, information and batch files are forced to the
    // disk, so that a write error the device reports late fails the split, naming the file.
    // EachBlock: each one before the next is asked for, so a medium taken out at a next-disk
    // request holds its blocks whole. AtEnd: all of them before Split returns, for a caller
    // whose next-disk handler never changes the medium (the command line); it saves a disk
    // commit per block. Never: for tests that make sets of thousands of tiny blocks.
    enum class TFlushBlocks { EachBlock, AtEnd, Never };
    TFlushBlocks FlushBlocks = TFlushBlocks::EachBlock;
    // Split: recovery data of this percentage of the set's size (1 to 100; 0 for none), written
    // beside the first block as "name.par2" and "name.volNN+MM.par2" files. They protect every
    // block file as written and the information file.
    int RecoveryPercent = 0;
    bool Version10 = false;
    bool NativeSet = true;
    std::string Comment;
    bool Stop = false;
    // Bytes of the original moved so far by the running split, unite or verify: current
    // whenever OnProgress is called.
    int64_t ProgressBytes = 0;
    // Split: when 0 or more, the data is read from this descriptor (a pipe, say) up to its end
    // instead of from FileName, which then only names the original. Only the kinds without a
    // header can be written so, since their blocks need no size up front; OnNeedDisk is told 0
    // blocks in all.
    int SourceDescriptor = -1;
    // Unite: when 0 or more, the original is written to this descriptor (a pipe, say) instead
    // of a file; FileName and TargetFolder are not used. What is written stays written, so
    // Completed is the only word on whether it was the whole original.
    int TargetDescriptor = -1;

    // What the last unite did: the blocks it copied, and the path it looked for last and did
    // not find (empty when it ended otherwise). Callers use them to tell a whole set from a
    // short one.
    int64_t UnitedBlocks = 0;
    std::string MissingBlock;
    // Whether the last unite put the whole original, exactly the recorded size, under
    // FileName. A unite that did not writes nothing under any name that existed and leaves
    // no file of its own behind.
    bool Completed = false;
    // What the checksum files beside a set said of the last unite or verify.
    // PartlyChecked: every checksum there is matches, but UncheckedBlocks blocks have none, so
    // the set is not called verified.
    enum class TChecksumVerdict { NoChecksumFile, Verified, Damaged, PartlyChecked };
    TChecksumVerdict ChecksumVerdict = TChecksumVerdict::NoChecksumFile;
    // Unite and verify: the blocks read that no checksum file lists, and their names in set
    // order.
    int64_t UncheckedBlocks = 0;
    std::vector<std::string> UncheckedNames;
    // Split: when a split stops or fails, the files it had written and removed again, and the
    // ones it could not reach to remove (blocks on a disk that was swapped away).
    std::vector<std::string> RemovedFiles;
    std::vector<std::string> LeftFiles;
    // Split: files of an older, longer set under the same name that the split removed (its
    // higher-numbered blocks, checksum files the new set does not have ...).
    std::vector<std::string> RemovedStaleFiles;
    // Verify: one line per damaged or missing block (or for the whole file), in set order.
    std::vector<std::string> VerifyReport;
    // The blocks Verify has read to their end, for its caller's progress.
    int64_t VerifiedBlocks = 0;
    // Split: whole blocks the recovery data written may rebuild (-1 when none was written).
    int64_t RecoveryBlocksMayBeLost = -1;
    // Unite, verify and repair of a set with recovery data: what it found and did, one line per
    // block ("Block 'x.004' was missing and was rebuilt from the recovery data.").
    std::vector<std::string> RecoveryReport;
    // Verify: whether the recovery data could rebuild what is damaged or missing.
    bool Repairable = false;
    // Repair: whether every file of the set is whole now.
    bool Repaired = false;

    TMessageSink MessageSink = WriteMessageToStdErr;

    void Split();
    void Unite();
    // A file that cannot be read, and a set without a header that cannot be united as it stands
    // (a folder at a block's name, pieces in hexadecimal, an unusable .crc), throw EFileError
    // saying why; the results are cleared then.
    void ReadInfo(const std::string& path);
    // Reads the header of a first block held whole in memory as ReadInfo reads a first block's
    // file: at StubSize, or where the stub program of a self-uniting block ends. True with the
    // results the header carries (all but OriginalName, which comes from the file's name); false
    // with the results cleared when there is no header or it is cut short.
    bool ReadHeader(std::string_view block);
    // Checks the set of SplitFileName against its checksum files without writing anything:
    // fills VerifyReport and ChecksumVerdict. OnProgress tells the percentage of the block being
    // read (VerifiedBlocks blocks are done), after each BufferSize bytes; Stop set from there
    // ends the verify with no verdict. OnNeedDisk is not called.
    void Verify();
    // Rebuilds the lost or damaged files of the set of SplitFileName (a block of it, even a
    // missing one, or one of its recovery files) from its recovery data, each under a name of
    // its own until it is whole. Nothing is written when not everything can be rebuilt.
    void Repair();
    // Whole blocks recovery data of percent may rebuild for a split of blockCount blocks of
    // the block size into an original of originalSize bytes.
    static int64_t RecoveryBlocksFor(int64_t blockCount, int64_t blockSize, int64_t originalSize, int percent);
    // Whether path is the first piece of a foreign set (see ForeignSet).
    static bool IsForeignFirstPiece(const std::string& path);
    // Whether path is a file a unite starts from: a first block of any kind (a self-uniting
    // one for Linux or Windows too), an information file, or the first piece of another
    // program's set. Reads the file's head where the name does not tell.
    static bool IsSetToUnite(const std::string& path);
    // The files in the folder of SplitFileName that a split of blockCount blocks, as the
    // members are set now, would replace: the files it writes, and those of an older set of
    // the same name that would otherwise be left beside the new one.
    std::vector<std::string> FilesASplitReplaces(int64_t blockCount) const;
    // Of those, the existing files that no older set of that name accounts for (a file of the
    // user's that merely carries a name the set would write). A split refuses them, naming the
    // first, unless ReplaceOthers.
    std::vector<std::string> FilesNotOfASet(int64_t blockCount) const;
    // Split: whether files at the set's names that are no older set's may be replaced.
    bool ReplaceOthers = false;
    static constexpr const char* kNotOfASet =
        "It is no file of an older set of this name, and a split replaces only those.";

    // The largest original the header kinds can record.
    static constexpr int64_t kMaxHeaderSize = 2147483647;

    // Whether an extension read from a set can become part of a file name: no "/" or "\\" (nor
    // a drive's ":" on Windows), no control character.
    static bool IsSafeExtension(const std::string& extension);

private:
    enum class THeaderKind { None, Version10, Version11 };
    // Reads the header at StubSize into the header images and the results it carries, and
    // leaves block at the data behind it. A header cut short throws EFileError.
    THeaderKind readHeader(TFile& block);
    // What readHeader and ReadHeader share: the header read through read (count bytes at
    // offset into buffer, giving the bytes read) and imageSize (the length of the stub program's
    // image at the block's head, ELF or PE by elf, 0 when there is none). dataStart tells where
    // its data starts; cutShort, a header that ends early (None then).
    using TBlockRead = std::function<int64_t(int64_t offset, void* buffer, int64_t count)>;
    using TBlockImageSize = std::function<int32_t(bool elf)>;
    THeaderKind parseHeader(const TBlockRead& read, const TBlockImageSize& imageSize, int64_t& dataStart,
                            bool& cutShort);
    // Before a reading: the results back to their defaults, and the members that report the kind
    // of set read (WinSplit, Version10, NativeSet, DOSCompatible, Comment) to none; a split takes
    // those members as its settings again, which callers set before each run.
    void clearResults();
    bool targetIsBlock(const std::string& firstBlock, bool winSplitSet, int64_t blockCount) const;
    bool targetIsBlockIn(const std::string& firstBlock, const std::string& setFile, bool winSplitSet,
                         int64_t blockCount) const;
    // The set's own first block while a unite reads the set through a folder of rebuilt blocks.
    std::string m_setFileName;
    // Whether the unite found recovery data that protects the set.
    bool m_recoveryFound = false;
    struct TChecks;
    // Copies the set's data into target block by block, or with sizesOnly only walks the blocks
    // and checks that each is there with the size the set records (nothing is read or written,
    // no next-disk request is made).
    bool uniteInto(TFile& target, TFile* first, const std::string& firstPath, bool winSplitSet,
                   std::vector<std::pair<std::string, FileIdentity>>& read, TUniteChecks* checks,
                   bool sizesOnly = false);
    std::string nextBlockPath(const std::string& path, int64_t number) const;
    // The path of block k (1 for the first) of the set being read, named like path (a block of
    // it, or the first file with data when k is 1): BlockPathOf for our own kinds, the pieces'
    // own numbering for a foreign set.
    std::string blockPath(const std::string& first, int64_t k, bool rawSet) const;
    // The number the name of a set's first block would carry: later blocks count on from it.
    int64_t firstBlockNumber(bool rawSet) const;
    // Reads what decides a unite or verify of SplitFileName, once: a WinSplit information file,
    // the pieces of another program's set, or the header of the first block, which then stays
    // open in first (kind tells which header). Shows the refusal, with refusalTail after a
    // foreign set's, and gives false when there is no set to read there.
    bool openSet(TFile& first, THeaderKind& kind, const TMessageArgument& refusalTail);
    // The steps of Unite; each false step has told why it ended.
    struct TUnitePlan;
    bool openSetToUnite(TUnitePlan& plan);
    bool uniteToDescriptor(TUnitePlan& plan);
    bool uniteToFile(TUnitePlan& plan);
    // The original's times (a sound set with a version 1.1 header) and permissions, on the
    // united file before it takes the target's name.
    void giveOriginalsMarks(TFile& target, bool headerV11, bool damaged);
    void removeUnitedSet(const TUnitePlan& plan);
    // Hands the message to MessageSink; path is the file it names, if any.
    // The refusals an operation starts with, in this order: its input (unless empty) is not
    // there (shown with missingIcon), the block size (when asked) or the buffer size (when
    // asked) is under a byte. False after showing the first that holds.
    bool canStart(const std::string& input, TMessageIcon missingIcon, bool blockSize, bool bufferSize);
    void showMessage(TEngineMessage::Id id, std::vector<TMessageArgument> arguments,
                     TMessageIcon icon = TMessageIcon::Error, const std::string& path = {});
    void readInformationFile(const std::string& path);
    // Reads a set without a header that runs from piece to piece: another program's pieces, or
    // a DOS-compatible set (DOSCompatible set too). False with the message's sentence and id
    // when the set cannot be united as it stands.
    bool readForeignSet(const std::string& path, TMessageArgument& error, TEngineMessage::Id& errorId);
    bool loadChecks(TChecks& checks, const std::string& setPath);
    bool checkResult(TChecks& checks, bool existed);
    void reportDamage(const TChecks& checks);
    // Fills UncheckedBlocks and UncheckedNames from what a unite or verify read; true when
    // every block read was checked.
    bool noteUnchecked(const TChecks& checks);
    int m_pieceWidth = 3;
    int64_t m_firstNumber = 1;  // the number of a foreign set's first piece (0 for ".000" and ".dos")
    std::string m_rawFirst;     // the first piece or block of a foreign or DOS-compatible set
    int64_t m_foreignTotal = 0;
    // Split: the files of an older set of the same name that the split replaces as it goes, and
    // what they were when it began.
    std::vector<std::pair<std::string, FileIdentity>> m_replacing;
    std::string m_sizeRecordedBy;   // the file whose size a foreign set's pieces must hold
    std::string m_foreignGap;   // the first missing piece of a foreign set with pieces after it
    enum class TSetKind { Default, Version10, SelfUniting, DOS, WinSplit };
    TSetKind splitKind() const;
    // With MakeBAT, whether the batch file of the original's name can be written safely; shows
    // the refusal when not.
    bool batchFileCanBeWritten();
    // Whether every name the set's own files will hold is a plain file name; shows the refusal
    // when not.
    bool namesArePlain();
    // Writes a checksum, information or batch file of the running split, replacing what is
    // there unless it is the source or the stub, flushed to the disk.
    void writeTextFile(const std::string& path, const std::string& text);
    // The files the running split created, for a split that stops or fails to take back.
    struct TWrittenFile {
        std::string path;
        FileIdentity identity;
        int64_t size = -1;   // -1 for a block cut short
    };
    std::vector<TWrittenFile> m_written;
    FileIdentity m_sourceId;
    FileIdentity m_stubId;
    // Removes the files in m_written that are still the very files written, into RemovedFiles;
    // the others go into LeftFiles.
    void takeBackWritten();
    // With FlushBlocks AtEnd: forces every file in m_written to the disk.
    void flushWritten();
    // At the end of a block or set file: flushes it, or starts its write-back, as FlushBlocks says.
    void finishWrite(TFile& file, int64_t writtenBack, int64_t size);
    // Throws the refusal when path is the source or the stub (or a file this split wrote,
    // for the set files), and otherwise erases what is there.
    void clearPlaceFor(const std::string& path, bool setFile);
    // Whether the folder of first holds a block of a set under first's name, before a split.
    bool oldSetAt(const std::string& first) const;
    // Whether the existing file at path is one an older set under the split's name accounts
    // for (oldSet: such a set is there), and may go.
    bool accountedFor(const std::string& path, bool oldSet) const;
    // Before the first block: finds whether an older set is there (m_oldSet) and throws the
    // refusal when files that are no set's stand at the set's names and ReplaceOthers is off.
    bool othersRefused(const std::string& first, int64_t blockCount);
    bool m_oldSet = false;
    // What FilesASplitReplaces tells for a first block at first; with staleOnly only the files
    // of an older set the split would not write itself.
    std::vector<std::string> replacedFiles(const std::string& first, int64_t blockCount, bool staleOnly,
                                           bool oldSet) const;
    void removeStaleFiles(const std::vector<std::string>& stale);
    // Gives whether the split was done (not stopped or refused).
    bool splitStream(TSetKind kind);
    // After the blocks of a whole split: the information file, the checksum files and the
    // batch file. path is the name the engine formed after the last block.
    void writeSetFiles(TSetKind kind, int64_t N, int64_t S, uint32_t attributes, std::string path,
                       const std::string& firstWritten, bool checksumsWanted, uint32_t dataCrc,
                       const std::vector<TSfvEntry>& blockCrcs);
    // Writes the recovery files that protect inputs (the blocks as written, the information file).
    void writeRecovery(const std::string& firstWritten, const std::vector<std::string>& inputs);
    // Before a unite: rebuilds what the recovery data beside the set finds lost or damaged into
    // a folder of its own, which then stands in for the set's folder (shadowFolder). False with
    // the refusal shown when the unite cannot go on.
    bool rebuildForUnite(std::string& shadowFolder);
    static void removeShadowFolder(const std::string& path);
    // Finds the recovery data beside SplitFileName (found tells whether there is any) and
    // checks the set's files with it. False when the caller ends there: recovery data that
    // cannot be used (refused, the message ending in refusalTail), or a Stop.
    // Checks the files the recovery data describes; only the files of the set of stem are its
    // own (TRecoveryScan::TFileState::own).
    // Adds the report lines of the files the recovery data describes that are not the set's.
    void reportPassedOver(const TRecoveryScan& scan);
    TRecoveryScan scanOwnFiles(const par2::TRecoverySet& set, const std::string& folder, const std::string& stem);
    bool lookWithRecovery(const TMessageArgument& refusalTail, par2::TRecoverySet& set, TRecoveryScan& scan, bool& found);
    // Verify's look at the recovery data beside the set (found tells whether there is one): false
    // when the verify ends there, with VerifyReport and ChecksumVerdict filled, or refused.
    bool verifyWithRecovery(bool& found);
    // Progress of a recovery step, as a percentage through OnProgress; false once Stop is set.
    bool recoveryProgress(int64_t done, int64_t total);

    TBlockHeaderV11 m_headerV11;
    TBlockHeaderV10 m_headerV10;
    // Checksum files and recovery data for a unite; null in an engine built TUniteOnly.
    const TUniteExtras* m_extras = nullptr;
    friend class TWholeUniteExtras;
};

// What a WinSplit information file says: the original's extension (with its dot), the block
// count (1 when the second line is no number) and the original's size (0 when the third is
// none).
struct TInformationFile {
    std::string extension;
    int64_t blockCount = 1;
    int64_t size = 0;
};
// Information files are three short lines; nothing beyond this is read.
constexpr int64_t kInformationFileLimit = 64 * 1024;
// Reads the bytes of an information file (lines end in CR, LF or CR LF); false when it has no
// first line.
bool ParseInformationFile(std::string_view text, TInformationFile& info);

// What the batch file of a DOS-compatible set announces: the original's name ("Uniting file
// NAME from blocks", empty when there is none) and size ("Size of file: N bytes", -1 when there
// is none). The file is anyone's text: only a plain file name in UTF-8 (or in code page 850, in
// a file that switches to it) and a plain decimal size are taken, from the file's first
// kBatchFileHead bytes.
struct TBatchFileFacts {
    std::string name;
    std::string refused;   // a name given that is no plain file name, or starts with "."
    int64_t size = -1;
};
constexpr int64_t kBatchFileHead = 64 * 1024;
// Reads the bytes of such a batch file.
TBatchFileFacts ParseBatchFile(std::string_view text);

// The number in decimal, zero-filled on the left to width digits.
std::string PadNumber(int64_t number, int width);
// Deletes a file; a failure throws EFileError.
void EraseFile(const std::string& path);
// The extension of block number n: ".001" ... ".999", ".1000" ...
std::string BlockExt(int64_t n);
// The path of block k (1 for the first) of a set of our own kinds, named like first (its first
// block, or any block of it when k > 1, so a block that moved to another folder names the next):
// sets with a header and DOS-compatible ones count ".001" on from the block after their first
// (".tvo", ".exe", ".dos"); a WinSplit set's first block is ".001" itself (startsAt001).
std::string BlockPathOf(const std::string& first, int64_t k, bool startsAt001);
