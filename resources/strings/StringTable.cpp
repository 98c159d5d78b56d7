/*
 * Holds the texts of the program's windows, menus and dialogs in one constant table and hands them
 * out as QStrings. An id of Str is cast to a number and used directly as the position in kTable,
 * so there is no search. That works only while the rows stand in the enum's order without gaps,
 * which tableInOrder and the static_assert below it establish during compilation. FormatStr builds
 * on LoadStr and puts one argument into the text it gets. Both make a new string on each call and
 * keep no state of their own.
 */
#include "StringTable.h"

#include <iterator>

namespace {

// One row of kTable. Both fields are constants, a number and a pointer to a literal, so the whole
// table is built by the compiler; that is what lets tableInOrder read it in a static_assert.
struct Entry {
    // Read only by the order check. LoadStr finds the row by its position and does not compare
    // this field, so a row in the wrong place would hand out another id's text if the check did
    // not stop the build.
    Str id;
    // Two kinds of places occur, and no text mixes them. "%s" is the one that FormatStr fills, and
    // a text has it once at most. "%1" and "%2" are numbered because their order may differ from
    // that of the arguments: SizeBoxInvalid names %2 before %1. FormatStr leaves the numbered ones
    // alone, so whoever loads such a text has to fill them in by other means, such as
    // QString::arg.
    const char* text;
};

// UTF-8 texts. Keep them in the order of the enum: LoadStr checks it in debug builds.
constexpr Entry kTable[] = {
    { Str::AppTitle, "Talvo split" },
    { Str::FileTitle, "%s \u2014 Talvo split" },

    { Str::SourceData, "Sour&ce Data:" },
    { Str::TargetData, "New &Data:" },
    { Str::Desktop, "Desktop" },
    { Str::Sort, "Sort" },
    { Str::SortByName, "by &Name" },
    { Str::SortByType, "by &Type" },
    { Str::SortBySize, "by Si&ze" },
    { Str::SortByDate, "by &Date" },
    { Str::Favorites, "Favorites" },
    { Str::AddToFavorites, "Add to Favorites" },
    { Str::NewFolder, "New Folder" },
    { Str::WhatsThis, "What's this?" },

    { Str::Settings, "S&ettings" },
    { Str::Help, "&Help" },
    { Str::About, "&About" },
    { Str::Exit, "E&xit" },
    { Str::GoSplit, "&Split" },
    { Str::GoUnite, "&Unite" },
    { Str::GoVerify, "&Verify" },

    { Str::Filter, "&Filter:" },
    { Str::TabParameters, "Parameters" },
    { Str::TabComment, "Comment" },
    { Str::TabAdditional, "Additional" },
    { Str::BlockSize, "Size of &Block (in bytes):" },
    { Str::Mode, "&Mode:" },
    { Str::ModeDefault, "Default splitting" },
    { Str::ModeDOS, "DOS-compatible splitting" },
    { Str::ModeVersion10, "Version 1.0 compatible splitting" },
    { Str::ModeWinSplit, "WinSplit compatible splitting" },
    { Str::ModeSelfUniting, "Make self-uniting blocks" },
    { Str::ModeSelfUnitingWindows, "Make self-uniting blocks for Windows" },
    { Str::CommentLoad, "Load from file" },
    { Str::CommentSave, "Save to file" },
    { Str::CommentClear, "Clear" },
    { Str::CreateBatch, "Create ba&tch file for unite" },
    { Str::DeleteSourceAfterSplit, "De&lete source file after split" },
    { Str::DeleteBlocksAfterUnite, "De&lete blocks after unite" },

    { Str::FilterAllFiles, "All Files|*.*" },
    { Str::FilterTalvoSplit, "Talvo split File|*.tvo" },
    { Str::FilterWinSplit, "WinSplit File|*.wsp" },
    { Str::FilterWindowsMedia, "Windows Media Audio File|*.wma" },

    { Str::NoFileSelected, "no file selected" },
    { Str::WillBeOfBlocks, "Will be of Blocks:" },
    { Str::TotalOfBlocks, "Total of Blocks:" },
    { Str::Size, "Size:" },
    { Str::SizeOfOriginal, "Size of Original:" },
    { Str::Extension, "Extension:" },
    { Str::ExtensionOfOriginal, "Extension of Original:" },
    { Str::SizeOfLastBlock, "Size of Last Block:" },
    { Str::Attributes, "Attributes:" },
    { Str::AttributesOfOriginal, "Attributes of Original:" },
    { Str::Modified, "Modified:" },
    { Str::DateTimeOfOriginal, "Date && Time of Original:" },
    { Str::FileToCreate, "File to Create:" },
    { Str::Bytes, "%s bytes" },
    { Str::UnknownTime, "(unknown)" },
    { Str::GoNoTarget, "Choose a folder under New Data for the new files." },
    { Str::GoTargetReadOnly, "The New Data folder is on a read-only volume." },
    { Str::GoTargetRamDisk, "The New Data folder is on a RAM disk, which is lost at shutdown." },
    { Str::GoOneBlock, "The file fits in one block of this size: nothing to split." },
    { Str::GoNoBlockSize, "Enter the size of block." },
    { Str::GoTooLarge, "Files over 2,147,483,647 bytes split only in DOS-compatible or WinSplit compatible mode." },
    { Str::GoNoSetHeader, "This file has no block set header that Talvo split can read." },
    { Str::GoSetUnreadable, "This file cannot be read." },

    { Str::ErrorCaption, "Error" },
    { Str::InvalidBlockSize, "Specified size of block is invalid." },
    { Str::StubNotFound, "File 'TALVOSTUB.EXE' not found in base path." },
    { Str::StubCorrupted, "File 'TALVOSTUB.EXE' is corrupted." },

    { Str::FavoriteExists, "This folder is existing in your Favorites." },
    { Str::FavoriteNotStorable, "The name of this folder holds a line break, which your Favorites cannot keep." },
    { Str::AddToFavoritesMessage, "Adding active folder to Favorites" },
    { Str::FavoriteTitle, "&Title:" },
    { Str::FavoritePath, "&Path:" },
    { Str::ButtonOK, "OK" },
    { Str::ButtonCancel, "Cancel" },
    { Str::DiskTitle, "Disk %s" },

    { Str::FileTypeTalvoSplit, "Talvo split file" },
    { Str::FileTypeDOS, "DOS" },
    { Str::FileTypeBlock001, "2nd block of splitted file" },
    { Str::FileTypeBlock002, "3rd block of splitted file" },
    { Str::FileTypeBlock003, "4th block of splitted file" },
    { Str::FileTypeBlock004, "5th block of splitted file" },
    { Str::FileTypeBlock005, "6th block of splitted file" },
    { Str::FileTypeBlock006, "7th block of splitted file" },
    { Str::FileTypeBlock007, "8th block of splitted file" },
    { Str::FileTypeBlock008, "9th block of splitted file" },
    { Str::FileTypeBlock009, "10th block of splitted file" },
    { Str::FileTypeBlock010, "11th block of splitted file" },

    { Str::GoStop, "&Stop" },
    { Str::SplitCompletedCaption, "Splitting is completed" },
    { Str::SplitCompleted, "Splitting the file '%s' on blocks is completed." },
    { Str::SplitAbortedCaption, "Splitting is aborted" },
    { Str::SplitAborted, "Splitting the file '%s' on blocks is aborted." },
    { Str::UniteCompletedCaption, "Uniting is completed" },
    { Str::UniteCompleted, "Uniting of the file '%s' from blocks is completed." },
    { Str::UniteVerified, "Uniting of the file '%s' from blocks is completed and verified." },
    { Str::UniteNoChecksumFile, "(no checksum file)" },
    { Str::UniteAbortedCaption, "Uniting is aborted" },
    { Str::UniteAborted, "Uniting of the file '%s' from blocks is aborted." },
    { Str::CloseDuringSplit, "A split is running. Stop it and close Talvo split?" },
    { Str::CloseDuringUnite, "A unite is running. Stop it and close Talvo split?" },
    { Str::VerifyCaption, "Verifying is completed" },
    { Str::VerifyWhole, "The set '%s' is whole: every checksum matches." },
    { Str::VerifyDamagedCaption, "The set is damaged" },
    { Str::VerifyDamaged, "The set '%s' does not match its checksum files:" },
    { Str::VerifyMoreLines, "\u2026 and %1 more." },
    { Str::ReplaceUnitedFile, "The file '%s' exists. Replace it with the united file?" },
    { Str::ConfirmTitle, "Confirm splitting the file" },
    { Str::ConfirmDescription, "Closely check up a regularity of indicated parameters before splitting" },
    { Str::ConfirmMessage, "Splitting the file" },
    { Str::ConfirmMessage2, "on following parameters will be made:" },
    { Str::ConfirmBlockSize, "Size of Block:" },
    { Str::ConfirmBlockCount, "Total of Blocks:" },
    { Str::ConfirmLastBlockSize, "Size of the Last Block:" },
    { Str::ConfirmAsk, "Continue ?" },
    { Str::ConfirmReplaces, "It replaces %1 existing file(s) of the same names:\n%2" },
    { Str::ButtonYes, "&Yes" },
    { Str::ButtonNo, "&No" },
    { Str::KiloBytes, " (%s KB)" },
    { Str::NextDiskTitle, "Insert next disk" },
    { Str::NextDiskForBlock, "Please insert next disk for block #%1 from %2 blocks" },
    { Str::NextDiskForUnite, "Please insert disk #%1 from %2 disks." },
    { Str::NextDiskForInfoFile, "Please insert disk for WinSplit information file" },
    { Str::NextDiskForBatchFile, "Please insert disk for batch file" },
    { Str::NextDiskForChecksumFiles, "Please insert disk for checksum files" },
    { Str::LocationOfFile, "&Location of the file:" },
    { Str::Browse, "Bro&wse..." },
    { Str::DontAskInFuture, "&Don't ask in the future" },
    { Str::ButtonContinue, "&Continue" },
    { Str::ButtonAbort, "&Abort" },
    { Str::FilterBlocks, "Blocks|*.tvo;*.???" },

    { Str::CommentFileFilter, "Plain Text Files (*.txt);;All Files (*)" },
    { Str::NewFolderPrompt, "&Type folder name, for example: \"Folder 1/Folder 2\"" },
    { Str::ConfirmDeleteCaption, "Confirm Delete" },
    { Str::ConfirmDeleteToTrash, "Move \"%s\" to the trash?" },
    { Str::ConfirmDeletePermanently, "Delete \"%s\" permanently? It cannot be restored." },
    { Str::CannotReadFile, "Cannot read the file \"%1\": %2" },
    { Str::CannotWriteFile, "Cannot write the file \"%1\": %2" },
    { Str::CannotCreateFolder, "Cannot create the folder: %s" },
    { Str::FolderNameOutside, "The new folder must lie inside the selected folder: \"..\" is not allowed." },
    { Str::CommentTooLong, "The comment is longer than 65,535 bytes." },
    { Str::CannotDelete, "Cannot delete \"%s\"." },
    { Str::CannotDeleteVolume, "\"%s\" is a mounted volume, the home folder or the Desktop and is not deleted." },
    { Str::HelpTitle, "Talvo split Help" },
    { Str::HelpClose, "&Close" },
    { Str::LocationPrompt, "Type a path and press Enter (Esc to leave)" },
    { Str::LocationNotFound, "'%s' was not found." },

    { Str::SettingsTitle, "Settings" },
    { Str::SettingsGeneral, "General" },
    { Str::SettingsSplitting, "Splitting" },
    { Str::SettingsSourceData, "Source Data" },
    { Str::SettingsNewData, "New Data" },
    { Str::SettingsFilterDesigner, "Filter Designer" },
    { Str::SettingsPageGeneral, "General program settings" },
    { Str::SettingsPageSplitting, "Default parameters for splitting of files" },
    { Str::SettingsPageFavorites, "Use buttons Rename, Delete and Check Path for change of the list" },
    { Str::SettingsPageFilter, "Use the Filter Designer for creation of the list, necessary to you, of file filters for Source Data treeview" },
    { Str::SettingsView, "View" },
    { Str::SettingsShowHidden, "Show files and folders with attribute 'Hi&dden'" },
    { Str::SettingsShowVirtual, "Show &virtual folders" },
    { Str::SettingsHotTrack, "&Use HotTrack effects" },
    { Str::SettingsFlatButtons, "&Flat buttons" },
    { Str::SettingsStartup, "Startup" },
    { Str::SettingsRestoreAssociations, "&Restore associations after each program starts" },
    { Str::SettingsRestoreNow, "Restore &associations now" },
    { Str::SettingsSplitNote, "The setup of the specific size of the block in settings can save to you\na lot of time in the future" },
    { Str::SettingsDefaultBlockSize, "&Default Size of Block (in bytes):" },
    { Str::SettingsDefaultBufferSize, "Default Size of B&uffer (in bytes):" },
    { Str::SettingsAskForEachDisk, "&Show \"Next Disk\" dialog for each disk" },
    { Str::SettingsWriteChecksums, "Write &checksum files (.crc and .sfv) beside each set" },
    { Str::SettingsColumnTitle, "Title" },
    { Str::SettingsColumnPath, "Path" },
    { Str::SettingsRename, "&Rename" },
    { Str::SettingsDelete, "&Delete" },
    { Str::SettingsCheckPath, "Check &Path" },
    { Str::InformationCaption, "Information" },
    { Str::WarningCaption, "Warning" },
    { Str::PathExists, "This path is exists." },
    { Str::PathNotExists, "This path is not exists." },
    { Str::SettingsColumnFilterMask, "Filter Mask" },
    { Str::NotValidInteger, "'%s' is not a valid integer value." },
    { Str::SizeBoxInvalid, "'%2' in the box \"%1\" is not a valid integer value. Correct it or press Cancel." },

    { Str::AboutCaption, "About Talvo split" },
    { Str::AboutDescription, "program for splitting impossibly large files on blocks" },
    { Str::AboutVersion, "Version" },
    { Str::AboutCopyright, "Copyright \u00a9 2026 The Talvo split developers.\nAll rights reserved." },
    { Str::AboutEMail, "e-mail:" },
    { Str::AboutWeb, "Web:" },
    { Str::AboutCopyAddress, "&Copy address to clipboard" },
    { Str::AboutMailName, "Talvo split support" },
    { Str::AboutMailSubject, "%s feedback" },
};

// Proves that the row at position i has the id with value i, from AppTitle at 0 upwards. Two rows
// swapped, one listed twice or one left out in the middle all break this, since some row then
// stands at a position that is not its id's value. It says nothing about rows lacking at the end:
// a table cut short after its tenth row would still pass, which is why the length is compared
// separately.
constexpr bool tableInOrder()
{
    // The loop runs over the rows, not over the ids, so it cannot read past the table however many
    // ids Str has.
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<size_t>(kTable[i].id) != i)
            return false;
    return true;
}
// The two halves complete each other: the first proves that each row is in its place, the second
// that the rows reach as far as the last id. Together they make every id up to AboutMailSubject a
// valid position in the table. To add a text, put the id into Str and its row at the same position
// here. If the new id comes after AboutMailSubject, name it in this condition in its place,
// because the expected length is worked out from that id's value plus one.
static_assert(tableInOrder() && std::size(kTable) == static_cast<size_t>(Str::AboutMailSubject) + 1,
              "the string table must list every id in the order of Str");

} // namespace

// Returns the text exactly as the table has it, places and marks included. Menus and buttons in Qt
// take "&" as the mark of a shortcut letter and "&&" as a plain ampersand, so a text shown
// elsewhere may need its marks removed first. Filter texts also come back whole, with the "|" or
// ";;" between their pieces.
QString LoadStr(Str id)
{
    return QString::fromUtf8(kTable[static_cast<size_t>(id)].text);
}

// Fills the "%s" of a text: Bytes with the argument "1024" gives "1024 bytes", and DiskTitle with
// "2" gives "Disk 2". The argument is put in as it is, without quoting or number formatting, so
// the caller prepares it. An empty argument simply removes the place, and a text without "%s"
// comes back unchanged.
QString FormatStr(Str id, const QString& argument)
{
    // A copy of its own, since the replacement below works in place; the table itself is constant
    // and is not touched.
    QString text = LoadStr(id);
    // This is a plain search for two characters, not printf formatting, so a percent sign in the
    // argument has no meaning: a file named "50%s.bin" goes in as it is and is not searched again.
    // QString::arg would not do here, because it looks for numbered places and would not find
    // "%s". The call gives back a reference to the local text, but the function returns by value,
    // so the caller receives its own string.
    return text.replace(QLatin1String("%s"), argument);
}
