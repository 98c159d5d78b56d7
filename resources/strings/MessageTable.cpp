/*
 * Turns a message or a part, each an id with a list of arguments, into finished text. Two constant
 * tables hold the wording, and an id's numeric value is its position in its table, which the
 * static_asserts prove while compiling, so a lookup is a plain index. MessageText takes its
 * sentence from kMessages and hands it to fill, which asks MessageArgumentText for the value of
 * each place that has an argument. A value that is itself a part is looked up in kParts and goes
 * through fill again, so the two call each other as deep as the arguments are nested. Nothing is
 * kept between calls.
 */
#include "MessageTable.h"

#include <cstddef>
#include <iterator>

namespace {

using Id = TMessageId;
using Part = TMessagePart;

// One row of kMessages. The id is not needed for the lookup, which goes by position; it is there
// so that the compile-time check can prove the position right.
struct TMessageEntry {
    Id id;
    // Returned as it stands by MessageCaption, never passed through fill, so a place such as %1
    // would not be replaced here.
    const char* caption;
    const char* text;
};

// Where one id has several sentences, its text is "%1" and the sentence is a part; a refusal
// that may end in a tail has "%2" for it.
constexpr TMessageEntry kMessages[] = {
    { Id::InputFileMissing, "Error", "Input file '%1' does not exist." },
    { Id::UnknownSignature, "Error", "%1" },
    { Id::TooLargeForHeader, "Error",
      "The file '%1' is larger than 2,147,483,647 bytes. Only DOS-compatible and WinSplit compatible sets can hold "
      "it." },
    { Id::ExtensionTooLong, "Error", "The extension of '%1' is longer than 255 bytes." },
    { Id::CommentTooLong, "Error", "The comment is longer than 65,535 bytes." },
    { Id::BadBlockSize, "Error", "The block size must be 1 byte or more." },
    { Id::BadBufferSize, "Error", "The buffer size must be 1 byte or more." },
    { Id::TooManyBlocks, "Error", "The block size is too small: the set would have more than 2,147,483,646 blocks." },
    { Id::UnsafeBatchName, "Error", "%1" },
    { Id::UnsafeExtension, "Error",
      "The set '%1' names an extension that is not a plain file extension; nothing was united." },
    { Id::TargetIsBlock, "Error", "%1" },
    { Id::TargetExists, "Error", "The file '%1' already exists; nothing was united." },
    { Id::TargetChanged, "Error",
      "The file '%1' was created by another program while the set was united; it was kept, and the united file "
      "was not put in its place." },
    { Id::BlockShort, "Error", "The block '%1' is shorter than the set records%2" },
    { Id::BlockLong, "Error", "The block '%1' holds more than the set records%2" },
    { Id::BlockNotAFile, "Error", "%1%2" },
    { Id::PiecesNotDecimal, "Error", "%1%2" },
    { Id::SetDamaged, "Error", "The set '%1' records a negative size or block count; nothing was united." },
    { Id::ChecksumFileBad, "Error", "%1%2" },
    { Id::ChecksumMismatch, "Error", "%1" },
    { Id::NoChecksumFile, "Error", "The set '%1' has no checksum file (.crc or .sfv) beside it." },
    { Id::SetChanged, "Error",
      "The set '%1' changed while it was read: it now names '%2' instead of '%3'; nothing was united." },
    { Id::StreamNeedsRawKind, "Error",
      "A set with a header records the original's size in its first block, so it cannot be written from a stream "
      "of unknown length; only DOS-compatible and WinSplit compatible sets can." },
    { Id::NamelessSet, "Error",
      "The blocks of '%1' would have no name, only an extension ('%2'), and no unite could name the file again; "
      "rename the file first or choose another kind of set. Nothing was split." },
    { Id::NameNotPlain, "Error",
      "The name '%1' holds a \"\\\", a control character or only dots, which a set cannot carry to other "
      "systems; rename it first. Nothing was split." },
    { Id::RecoveryUnusable, "Error", "%1" },
    { Id::RecoveryShort, "Error", "%1" },
    { Id::RecoveryNotWritten, "Warning", "No recovery data was written for the set '%1': %2." },
    { Id::NoRecoveryData, "Error", "There is no recovery data (.par2) for '%1' beside it; nothing was repaired." },
    { Id::RecoveryChanged, "Error", "The block '%1' changed while the set was repaired; it was left as it is." },
};

// One row of kParts. It has no caption, because a part is only a piece of text: it stands inside a
// message or another part, or is rendered alone by MessagePartText.
struct TPartEntry {
    Part part;
    // Also the text used when the first argument is missing or is not a number, even if a plural
    // exists.
    const char* text;
    // For a part whose first argument is a count: the text for any count but 1.
    const char* plural = nullptr;
};

// Parts are joined to the text around them with nothing in between, so each carries its own
// spacing and punctuation. A tail starts with its full stop, semicolon or space: BlockShort ends
// in "records%2", and with TailNothingUnited as %2 it reads "records; nothing was united." The
// Fate parts start with a space because DamageAndFate is just "%1%2". The Reason parts start in
// lower case and have no full stop, since they stand in mid-sentence, as in "was not written: %2."
constexpr TPartEntry kParts[] = {
    { Part::TailFullStop, "." },
    { Part::TailNothingUnited, "; nothing was united." },
    { Part::TailNothingUnitedSentence, " Nothing was united." },
    { Part::TailNothingDone, "; nothing was done." },
    { Part::TailWrittenStopsShort, "; what was written to %1 stops short of the original." },

    { Part::ReasonFolder, "it is a folder" },
    { Part::ReasonLinkToNothing, "it is a link to nothing" },
    { Part::ReasonNotRegularFile, "it is not a regular file (a pipe, socket or device)" },
    { Part::ReasonNotAFile, "it is not a regular file" },
    { Part::ReasonChecksumFileTooLarge, "it is too large to be one" },
    { Part::ReasonBatchNameOfSet,
      "the name '%1' is also the name of a file of its own set, which the batch file would write over" },
    { Part::ReasonBatchNameCharacters,
      "the name '%1' holds characters a batch file cannot carry (a quote, a control character, or a letter outside "
      "the DOS Latin 1 code page 850)" },
    { Part::ReasonBlockElsewhere, "its blocks are not all in one folder ('%1' is elsewhere)" },
    { Part::ReasonBlockGone, "the block '%1' is no longer where it was written" },
    { Part::ReasonRecoveryFileUnwanted, "the recovery file '%1' was not wanted" },

    { Part::NoHeaderTvo, "'%1' has no Talvo split header: it is damaged, or it is not the first block of a set." },
    { Part::NoHeaderExe, "'%1' is not a self-uniting first block: no Talvo split header follows its program." },
    { Part::SelectFirstBlock, "'%1' is not the first block of a set; select '%2'." },
    { Part::NoFirstBlockBeside,
      "'%1' is not the first block of any set Talvo split knows, and no first block of its set is beside it." },
    { Part::NotASetFile,
      "'%1' is not the first block of any set Talvo split knows. Select a set's first block (.tvo, .exe, .dos), its "
      "information file (.wsp) or the first piece of another program's set (.001)." },

    { Part::BatchCannotBeWritten,
      "The batch file of '%1' cannot be written: %2. Split without the batch file, or rename the file first; "
      "nothing was split." },
    { Part::BatchNotWritten, "The batch file '%1' was not written: %2." },
    { Part::PiecesHexadecimal,
      "The pieces of '%1' are numbered in hexadecimal ('%2'); Talvo split unites pieces numbered in decimal only. "
      "Join them in their order with cat." },
    { Part::BlockCannotBeRead, "The block '%1' cannot be read: %2%3" },
    { Part::BlockCannotBeRepaired,
      "The block '%1' cannot be repaired: something other than a file stands at its name; nothing was repaired." },
    { Part::ChecksumFileUnusable, "The checksum file '%1' cannot be used: %2%3" },
    { Part::OutputIsBlock, "The output, %1, is the file '%2' of the set being united; nothing was united." },
    { Part::TargetIsSetFile,
      "The file '%1' cannot be created: it is a file of the set being united. Choose another folder." },
    { Part::PiecesSizeMismatch, "The pieces of '%1' hold %2 bytes where '%3' records %4; nothing was united." },
    { Part::DamageAndFate, "%1%2" },

    { Part::BlockDamaged, "Block '%1' is damaged: its checksum does not match." },
    { Part::SetSizeMismatch, "The set holds %1 bytes where '%2' records %3." },
    { Part::UnitedFileDamaged, "The united file is damaged: its checksum does not match '%1'." },
    { Part::SfvListsStranger, "The checksum file '%1' lists '%2', which is no block of this set." },
    { Part::FateOutputNotOriginal, " What was written to %1 is not the original." },
    { Part::FateNotReplaced, " The united file was not put in place of the existing '%1'." },
    { Part::FateKeptWithoutTimes,
      " The united file '%1' was kept without the original's times, so that it is not taken for the original." },

    { Part::RecoveryBesideUnusable, "The recovery data beside '%1' cannot be used: %2%3" },
    { Part::RecoveryOfUnusable, "The recovery data of '%1' cannot be used: %2; nothing was repaired." },
    { Part::NamedSetBeyondRecovery,
      "The set '%1' has %2, more than its recovery data can rebuild: %3; nothing was united." },
    { Part::SetBeyondRecovery, "The set has %1, more than its recovery data can rebuild: %2; nothing was repaired." },
    { Part::NamedSetNotRebuilt, "The set '%1' has %2 and they could not be rebuilt: %3; nothing was united." },
    { Part::SetNotRebuilt, "The set has %1 and they could not be rebuilt: %2; nothing was repaired." },
    { Part::Blocks, "%1 block", "%1 blocks" },
    { Part::LossMissing, "%1 missing" },
    { Part::LossDamaged, "%1 damaged" },
    { Part::LossMissingAndDamaged, "%1 missing, %2 damaged" },
    { Part::RecoverySlicesShort,
      "the recovery data holds %1 recovery slice where %2 are needed (%3 more would be needed)",
      "the recovery data holds %1 recovery slices where %2 are needed (%3 more would be needed)" },
    { Part::RecoveryCapacity, "%1 recovery slice of the %2 the recovery data holds is needed",
      "%1 recovery slices of the %2 the recovery data holds are needed" },

    { Part::ReportBlockMissing, "Block '%1' is missing." },
    { Part::ReportBlockUnreadable, "Block '%1' cannot be read: %2." },
    { Part::ReportBlocksHold, "The blocks hold %1 bytes where '%2' records %3." },
    { Part::ReportFileDamaged, "The file the blocks make is damaged: its checksum does not match '%1'." },
    { Part::ReportDamagedRebuilt, "Block '%1' was damaged and was rebuilt from the recovery data." },
    { Part::ReportMissingRebuilt, "Block '%1' was missing and was rebuilt from the recovery data." },
    { Part::ReportRepairable, "%1; repairable: %2." },
    { Part::ReportNotRepairable, "%1; not repairable: %2." },
    { Part::ReportAllWhole, "All %1 the recovery data protects are whole; nothing needed repair." },
    { Part::ReportPassedOver,
      "The recovery data also describes '%1', which is no file of this set; it was passed over and left as it is." },
    { Part::ReportMorePassedOver,
      "The recovery data also describes %1 more file that is no file of this set; it was passed over too.",
      "The recovery data also describes %1 more files that are no files of this set; they were passed over too." },
    { Part::ReportFoundUnder, "Block '%1' was found under the name '%2'." },
    { Part::ReportRestoredFrom, "Block '%1' was found under the name '%2' and was restored from it." },
    { Part::ReportBlockNotAFile, "Block '%1' cannot be rebuilt: something other than a file stands at its name." },

    { Part::StubLauncherCaption, "Talvo unite" },
    { Part::StubErrorCaption, "Error" },
    { Part::StubCompletedCaption, "Uniting is completed" },
    { Part::StubAbortedCaption, "Uniting is aborted" },
    { Part::StubLauncherQuestion, "Do you want to process the file '%1'?" },
    { Part::StubNotAnImage, "The program file '%1' cannot be read as a program image." },
    { Part::StubNotStarted, "The program '%1' could not be started." },
    { Part::StubNoDestination, "Nothing was united: no destination folder was given." },
    { Part::StubUniteFailed, "The unite failed." },
    { Part::StubNextDisk, "Please insert disk #%1 of %2." },
    { Part::StubUnitingCompleted, "Uniting of the file '%1' from blocks is completed." },
    { Part::StubUnitingAborted, "Uniting of the file '%1' from blocks is aborted." },
    { Part::StubRecoveryHint,
      "\nThe set has recovery data beside it ('%1'): a lost or damaged block can be rebuilt with 'talvosplit /repair "
      "%2' or 'par2 repair %3'." },
    { Part::StubReplaceQuestion, "The file '%1' exists. Replace it with the united file?" },
};

// The two overloads hide that the row types name their id field differently, so one inIdOrder
// template can check both tables.
constexpr size_t keyOf(const TMessageEntry& entry)
{
    return static_cast<size_t>(entry.id);
}

constexpr size_t keyOf(const TPartEntry& entry)
{
    return static_cast<size_t>(entry.part);
}

// Each table lists every id once, in the enum's order, so an id indexes its entry.
template <typename Entry, size_t N>
constexpr bool inIdOrder(const Entry (&entries)[N])
{
    // A swapped, doubled or left-out row shows up here. If the row at position 5 were left out,
    // the row of id 6 would move to position 5 and the comparison 6 != 5 would end the check with
    // false.
    for (size_t i = 0; i < N; ++i)
        if (keyOf(entries[i]) != i)
            return false;
    return true;
}
static_assert(inIdOrder(kMessages), "kMessages must list every TMessageId in the enum's order");
// A table that lacks its last rows is still in order, so inIdOrder alone would accept it;
// comparing the length with the last id closes that gap. The last id is named by hand: one added
// after RecoveryChanged has to take its place here, along with getting its own row.
static_assert(static_cast<size_t>(Id::RecoveryChanged) + 1 == std::size(kMessages),
              "kMessages must list every TMessageId");
static_assert(inIdOrder(kParts), "kParts must list every TMessagePart in the enum's order");
// The same length test for the parts. A part added before StubReplaceQuestion needs only its row
// at the matching position; one added after it must be named here instead.
static_assert(static_cast<size_t>(Part::StubReplaceQuestion) + 1 == std::size(kParts),
              "kParts must list every TMessagePart");

// Copies the text in a single pass and puts the arguments in at their places. What is put in goes
// straight to the result and is not scanned again, so a file named "a%2b" shows up unchanged and
// cannot pull in another argument. The order of places is free and one may occur more than once. A
// "%" without a digit from 1 to 9 after it is copied as an ordinary character; there is no escape
// for it.
std::string fill(const char* text, const std::vector<TMessageArgument>& arguments)
{
    std::string result;
    for (const char* at = text; *at; ++at) {
        // Looking one character ahead stays inside the string: at[0] is not the terminator here,
        // so at[1] is at worst the terminator itself. Only one digit is read, so "%10" means place
        // 1 followed by a "0".
        if (at[0] == '%' && at[1] >= '1' && at[1] <= '9') {
            // Places count from 1 and the vector from 0, so "%1" gives index 0 and "%9" index 8. A
            // place beyond the arguments given adds nothing, but its two characters are still
            // dropped.
            const size_t index = static_cast<size_t>(at[1] - '1');
            if (index < arguments.size())
                result += MessageArgumentText(arguments[index]);
            // Steps onto the digit; the loop's own increment then steps past it, so the digit is
            // not copied.
            ++at;
        } else {
            result += *at;
        }
    }
    return result;
}

} // namespace

std::string MessageArgumentText(const TMessageArgument& argument)
{
    // Text and numbers are finished here, while a part leaves the switch for the table lookup
    // below. There is no default, so a kind added later would also end up in that lookup unless it
    // gets its own case.
    switch (argument.kind()) {
    case TMessageArgument::Kind::Text:
        return argument.text();
    case TMessageArgument::Kind::Number:
        return std::to_string(argument.number());
    case TMessageArgument::Kind::Part:
        break;
    }
    // A part value beyond the table gives an empty string, so the text around it is still shown,
    // only without this piece.
    const size_t index = static_cast<size_t>(argument.part());
    if (index >= std::size(kParts))
        return {};
    const TPartEntry& entry = kParts[index];
    const auto& arguments = argument.arguments();
    // Only the first argument decides. The Blocks part gives "1 block" for 1, but "0 blocks" for 0
    // and "3 blocks" for 3. In RecoverySlicesShort the other numbers have no say: 1, 3 and 2 give
    // "holds 1 recovery slice where 3 are needed (2 more would be needed)". The test for an empty
    // list must come before arguments[0] is read.
    const bool plural = entry.plural && !arguments.empty() && arguments[0].kind() == TMessageArgument::Kind::Number
        && arguments[0].number() != 1;
    return fill(plural ? entry.plural : entry.text, arguments);
}

std::string MessagePartText(TMessagePart part, std::vector<TMessageArgument> arguments)
{
    // Wrapping the part as an argument sends it down the same path as a nested one, so the plural
    // choice and the range test apply here too. The vector was taken by value and is moved on
    // instead of being copied again.
    return MessageArgumentText(TMessageArgument(part, std::move(arguments)));
}

std::string MessageText(const TEngineMessage& message)
{
    const size_t index = static_cast<size_t>(message.id);
    // An id past the end of the table gives an empty text instead of reading outside it.
    return index < std::size(kMessages) ? fill(kMessages[index].text, message.Arguments) : std::string();
}

std::string MessageCaption(const TEngineMessage& message)
{
    const size_t index = static_cast<size_t>(message.id);
    // The icon is tested as well as the range, because every row of kMessages has a caption:
    // whether one is shown depends on the message, not on its id.
    if (message.Icon == TMessageIcon::None || index >= std::size(kMessages))
        return {};
    return kMessages[index].caption;
}
