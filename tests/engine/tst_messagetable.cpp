// The text table the engine's messages are rendered through: places filled in order, parts
// within parts, counts and their plurals, and arguments shown as they are. The texts of the
// engine's own refusals are checked where the engine reports them (tst_split, tst_unite ...).
#include "MessageTable.h"

#include <gtest/gtest.h>

namespace {

using Id = TMessageId;
using Part = TMessagePart;

// Builds by hand a message as the engine would report it, so the rendering is tested without a
// split or unite. The icon defaults to Error, which is why the cases below expect the caption
// 'Error' unless they pass None or Warning.
TEngineMessage message(Id id, std::vector<TMessageArgument> arguments, TMessageIcon icon = TMessageIcon::Error)
{
    TEngineMessage m;
    m.id = id;
    // The vector came in by value, so moving it on takes nothing from the caller.
    m.Arguments = std::move(arguments);
    m.Icon = icon;
    return m;
}

} // namespace

// Each case is rendered twice from the same message: its id and arguments give the text, its icon
// the caption. Texts are compared whole, so a lost space, quote or full stop fails the case.
TEST(MessageTable, FillsPlacesWithArgumentsPartsAndNumbers)
{
    struct Case {
        const char* label;
        TEngineMessage message;
        std::string text;
        std::string caption;
    };
    // Arguments nest as the parts do. In the deepest case Blocks with 2 gives '2 blocks',
    // LossMissingAndDamaged adds the 1 to make '2 blocks missing, 1 damaged', and that phrase
    // fills a place in NamedSetBeyondRecovery. The large number is 2^32, so a count cut to 32 bits
    // would show as 0. With its tail left out, a sentence ends without a full stop, since the tail
    // brings it.
    const Case cases[] = {
        { "plain path", message(Id::InputFileMissing, { "/media/usb/film.tvo" }),
          "Input file '/media/usb/film.tvo' does not exist.", "Error" },
        // A name that looks like a place is the user's: it is never filled again.
        { "place in an argument", message(Id::InputFileMissing, { "/tmp/%1%2 100%.tvo" }),
          "Input file '/tmp/%1%2 100%.tvo' does not exist.", "Error" },
        { "no icon, no caption", message(Id::InputFileMissing, { "a.bin" }, TMessageIcon::None),
          "Input file 'a.bin' does not exist.", "" },
        { "places in another order", message(Id::SetChanged, { "s.tvo", "new.avi", "old.avi" }),
          "The set 's.tvo' changed while it was read: it now names 'new.avi' instead of 'old.avi'; nothing was united.",
          "Error" },
        { "a warning",
          message(Id::RecoveryNotWritten, { "/b/m.tvo", TMessageArgument(Part::ReasonBlockGone, { "/b/m.002" }) },
                  TMessageIcon::Warning),
          "No recovery data was written for the set '/b/m.tvo': the block '/b/m.002' is no longer where it was "
          "written.",
          "Warning" },
        { "sentence, reason and tail as parts",
          message(Id::BlockNotAFile,
                  { TMessageArgument(Part::BlockCannotBeRead, { "m.003", Part::ReasonFolder, Part::TailFullStop }),
                    Part::TailNothingUnitedSentence }),
          "The block 'm.003' cannot be read: it is a folder. Nothing was united.", "Error" },
        { "tail with a place of its own",
          message(Id::BlockShort, { "m.002", TMessageArgument(Part::TailWrittenStopsShort, { "standard output" }) }),
          "The block 'm.002' is shorter than the set records; what was written to standard output stops short of the "
          "original.", "Error" },
        { "tail left out", message(Id::BlockLong, { "m.002" }), "The block 'm.002' holds more than the set records",
          "Error" },
        // Counts are plain digits, as large as a set's bytes get.
        { "large numbers",
          message(Id::ChecksumMismatch,
                  { TMessageArgument(Part::PiecesSizeMismatch, { "p.bin", int64_t(4294967296), "p.crc", 12 }) }),
          "The pieces of 'p.bin' hold 4294967296 bytes where 'p.crc' records 12; nothing was united.", "Error" },
        { "counts and plurals three parts deep",
          message(Id::RecoveryShort,
                  { TMessageArgument(Part::NamedSetBeyondRecovery,
                                     { "m.tvo",
                                       TMessageArgument(Part::LossMissingAndDamaged,
                                                        { TMessageArgument(Part::Blocks, { 2 }), 1 }),
                                       TMessageArgument(Part::RecoverySlicesShort, { 3, 5, 2 }) }) }),
          "The set 'm.tvo' has 2 blocks missing, 1 damaged, more than its recovery data can rebuild: the recovery "
          "data holds 3 recovery slices where 5 are needed (2 more would be needed); nothing was united.", "Error" },
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure; the label tells
    // which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(MessageText(c.message), c.text) << c.label;
        EXPECT_EQ(MessageCaption(c.message), c.caption) << c.label;
    }
}

// Renders single parts through MessagePartText, so no message id or icon is involved. Zero takes
// the plural as 2 does; 1 alone is singular.
TEST(MessageTable, CountsTakeTheirPluralExceptOne)
{
    struct Case { int64_t count; const char* text; };
    for (const Case& c : { Case { 0, "0 blocks damaged" }, Case { 1, "1 block damaged" },
                           Case { 2, "2 blocks damaged" } })
        EXPECT_EQ(MessagePartText(Part::LossDamaged, { TMessageArgument(Part::Blocks, { c.count }) }), c.text);
    // Recovery slices and passed-over files count the same way.
    EXPECT_EQ(MessagePartText(Part::RecoverySlicesShort, { 1, 3, 2 }),
              "the recovery data holds 1 recovery slice where 3 are needed (2 more would be needed)");
    // Held and missing counts swap sizes against the check above, 1 and 2 there, 2 and 1 here:
    // 'slices' must follow the number held, not the number missing.
    EXPECT_EQ(MessagePartText(Part::RecoverySlicesShort, { 2, 3, 1 }),
              "the recovery data holds 2 recovery slices where 3 are needed (1 more would be needed)");
    // The verb agrees with the 1 needed, although the 10 stands nearer to it.
    EXPECT_EQ(MessagePartText(Part::RecoveryCapacity, { 1, 10 }),
              "1 recovery slice of the 10 the recovery data holds is needed");
    // With a count of 1 the noun, verb and pronoun must all be singular: 'file', 'is', 'it was'.
    EXPECT_EQ(MessagePartText(Part::ReportMorePassedOver, { 1 }),
              "The recovery data also describes 1 more file that is no file of this set; it was passed over too.");
}
