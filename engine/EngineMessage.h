// What the engine tells its user: a message id with its arguments, never a finished text. The
// texts are in one table (resources/strings/MessageTable.h), which every sink renders through:
// the window, the command line, both stubs and the tests. Standard library only: the Windows
// stub's sub-build compiles it too.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

enum class TMessageIcon { None, Error, Warning, Information };

// The messages. A caller decides by the id what happened; the table gives each its caption and
// its text.
enum class TMessageId {
    InputFileMissing,   // "Input file '%s' does not exist."
    UnknownSignature,   // the file starts no set of a kind this program knows
    TooLargeForHeader,  // an original over 2 GiB for a kind with a 32-bit size field
    ExtensionTooLong,
    CommentTooLong,
    BadBlockSize,
    BadBufferSize,
    TooManyBlocks,
    UnsafeBatchName,    // the batch file cannot be written, or was not after the split
    UnsafeExtension,    // a set's extension that would change the target's folder
    TargetIsBlock,      // the file to create is a file the unite reads
    TargetExists,       // the file to create exists and ReplaceExisting is off
    TargetChanged,      // another program put a file under the target's name meanwhile
    BlockShort,         // a block holds less than the set records
    BlockLong,          // a block holds more than the set records
    BlockNotAFile,      // a folder, pipe, socket or broken link stands at a block's name
    PiecesNotDecimal,   // another program's pieces numbered in hexadecimal
    SetDamaged,         // the header records figures no set can have
    ChecksumFileBad,    // a .crc or .sfv beside the set cannot be used
    ChecksumMismatch,   // the united file or a block is not what the checksums say
    NoChecksumFile,     // verifying a set that has no checksum file
    SetChanged,         // the set names another file than ExpectedName
    StreamNeedsRawKind, // a split of a descriptor asked for a kind with a header
    NamelessSet,        // the first block's name is all extension (".dos"): a set of no name
    NameNotPlain,       // the original's or the set's name is no plain file name ("a\\b.bin")
    RecoveryUnusable,   // recovery files beside the set that cannot be used as they stand
    RecoveryShort,      // more is lost than the recovery data can rebuild
    RecoveryNotWritten, // the split is done, its recovery data could not be made
    NoRecoveryData,     // a repair of a set with no recovery files beside it
    RecoveryChanged,    // a file of the set changed while it was repaired
};

// The texts a message is made of where one id has several sentences, or a sentence has a reason
// or a tail that other sentences share: each is an argument of the message (or of another part).
enum class TMessagePart {
    // Tails, appended to a refusal to say what became of the run.
    TailFullStop,
    TailNothingUnited,
    TailNothingUnitedSentence,
    TailNothingDone,
    TailWrittenStopsShort,      // %1: the output (a descriptor's name)
    // Why an entry is no file a set can be read from (the end of a sentence).
    ReasonFolder,
    ReasonLinkToNothing,
    ReasonNotRegularFile,
    ReasonNotAFile,
    ReasonChecksumFileTooLarge,
    // Why a batch file cannot be written. %1: the original's name.
    ReasonBatchNameOfSet,
    ReasonBatchNameCharacters,
    // Why no recovery data was written.
    ReasonBlockElsewhere,       // %1: the block in another folder
    ReasonBlockGone,            // %1: the block
    ReasonRecoveryFileUnwanted, // %1: the recovery file
    // What a file that starts no set is. %1: its name; %2: the first block to select instead.
    NoHeaderTvo,
    NoHeaderExe,
    SelectFirstBlock,
    NoFirstBlockBeside,
    NotASetFile,
    // Sentences of messages with several forms.
    BatchCannotBeWritten,       // %1: the original; %2: a ReasonBatchName part
    BatchNotWritten,            // %1: the batch file; %2: a ReasonBatchName part
    PiecesHexadecimal,          // %1: the pieces' common name; %2: the lowest hexadecimal piece
    BlockCannotBeRead,          // %1: the block; %2: a reason; %3: a tail
    BlockCannotBeRepaired,      // %1: the block
    ChecksumFileUnusable,       // %1: the checksum file; %2: a reason; %3: a tail
    OutputIsBlock,              // %1: the output; %2: the block it is
    TargetIsSetFile,            // %1: the file to create
    PiecesSizeMismatch,         // %1: the set; %2: the pieces' bytes; %3: the file recording; %4: its size
    DamageAndFate,              // %1: what is damaged; %2: what became of the united file
    // What a unite found damaged, and what became of the united file.
    BlockDamaged,               // %1: the block's name
    SetSizeMismatch,            // %1: the set's size; %2: the checksum file; %3: its size
    UnitedFileDamaged,          // %1: the checksum file
    SfvListsStranger,           // %1: the checksum file; %2: the name it lists
    FateOutputNotOriginal,      // %1: the output
    FateNotReplaced,            // %1: the existing file
    FateKeptWithoutTimes,       // %1: the united file
    // Recovery data.
    RecoveryBesideUnusable,     // %1: the set; %2: the reader's reason; %3: a tail
    RecoveryOfUnusable,         // %1: the set; %2: the reader's reason
    NamedSetBeyondRecovery,     // %1: the set; %2: a loss; %3: RecoverySlicesShort
    SetBeyondRecovery,          // %1: a loss; %2: RecoverySlicesShort
    NamedSetNotRebuilt,         // %1: the set; %2: a loss; %3: the reason
    SetNotRebuilt,              // %1: a loss; %2: the reason
    Blocks,                     // %1: a count ("1 block", "2 blocks")
    LossMissing,                // %1: Blocks
    LossDamaged,                // %1: Blocks
    LossMissingAndDamaged,      // %1: Blocks missing; %2: the count damaged
    RecoverySlicesShort,        // %1: slices there; %2: slices needed; %3: the difference
    RecoveryCapacity,           // %1: the slices needed; %2: the slices there
    // Lines of the reports of a verify and of the use of recovery data (VerifyReport,
    // RecoveryReport). %1: a block's name, unless told otherwise.
    ReportBlockMissing,
    ReportBlockUnreadable,      // %2: a reason
    ReportBlocksHold,           // %1: the bytes; %2: the checksum file; %3: the bytes it records
    ReportFileDamaged,          // %1: the checksum file
    ReportDamagedRebuilt,
    ReportMissingRebuilt,
    ReportRepairable,           // %1: a loss; %2: RecoveryCapacity
    ReportNotRepairable,        // %1: a loss; %2: RecoverySlicesShort
    ReportAllWhole,             // %1: Blocks
    ReportPassedOver,           // %1: a file's name
    ReportMorePassedOver,       // %1: how many more
    ReportFoundUnder,           // %1: the block; %2: the name its bytes were found under
    ReportRestoredFrom,         // %1: the block; %2: the name its bytes were found under
    ReportBlockNotAFile,
    // The stubs' own messages and captions.
    StubLauncherCaption,
    StubErrorCaption,
    StubCompletedCaption,
    StubAbortedCaption,
    StubLauncherQuestion,       // %1: the program's name
    StubNotAnImage,             // %1: the program file
    StubNotStarted,             // %1: the launcher's copy
    StubNoDestination,
    StubUniteFailed,
    StubNextDisk,               // %1: the disk; %2: the disks in all
    StubUnitingCompleted,       // %1: the united file
    StubUnitingAborted,         // %1: the united file
    StubRecoveryHint,           // %1: the index file's name; %2: the first block; %3: the index file
    StubReplaceQuestion,        // %1: the existing file
};

// One argument of a message or part: a text shown as it is (a path, a name, a reason a reader
// of another format gave), a number, or a part of the table with arguments of its own.
class TMessageArgument {
public:
    enum class Kind { Text, Number, Part };

    // An empty text: no tail, say.
    TMessageArgument()
        : m_kind(Kind::Text)
    {
    }
    TMessageArgument(std::string text)
        : m_kind(Kind::Text)
        , m_text(std::move(text))
    {
    }
    TMessageArgument(const char* text)
        : TMessageArgument(std::string(text))
    {
    }
    template <typename N>
        requires(std::is_integral_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
    TMessageArgument(N number)
        : m_kind(Kind::Number)
        , m_number(static_cast<int64_t>(number))
    {
    }
    TMessageArgument(TMessagePart part, std::vector<TMessageArgument> arguments = {})
        : m_kind(Kind::Part)
        , m_part(part)
        , m_arguments(std::move(arguments))
    {
    }

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    int64_t number() const { return m_number; }
    TMessagePart part() const { return m_part; }
    const std::vector<TMessageArgument>& arguments() const { return m_arguments; }

    bool operator==(const TMessageArgument&) const = default;

private:
    Kind m_kind;
    std::string m_text;
    int64_t m_number = 0;
    TMessagePart m_part {};
    std::vector<TMessageArgument> m_arguments;
};

// A message the engine shows by itself. The program installs a sink that renders it through the
// table and shows it: the windows as a message box, the command line on standard error.
struct TEngineMessage {
    using Id = TMessageId;
    Id id;
    // The places %1, %2 ... of the id's text, in order.
    std::vector<TMessageArgument> Arguments;
    TMessageIcon Icon = TMessageIcon::Error;
    std::string Argument;   // the path the text names, if any
};
