// The splitter's string table. Every text the splitter shows to the user comes from here, so a
// translation replaces one table. Texts keep the markers of their use: "&" before a mnemonic
// letter, "&&" for a literal ampersand, "%s" where a name is put in, "|" between a title and
// a file mask.
#pragma once

#include <QString>

enum class Str {
    // The application and its title.
    AppTitle,                   // "Talvo split"
    FileTitle,                  // "%s — Talvo split"

    // Labels and hints of the two tree panes.
    SourceData,
    TargetData,
    Desktop,
    Sort,
    SortByName,
    SortByType,
    SortBySize,
    SortByDate,
    Favorites,
    AddToFavorites,
    NewFolder,
    WhatsThis,

    // The button column.
    Settings,
    Help,
    About,
    Exit,
    GoSplit,
    GoUnite,
    GoVerify,

    // The parameter pages and their tabs.
    Filter,
    TabParameters,              // the tabs' "&" letters switch pages with Alt
    TabComment,
    TabAdditional,
    BlockSize,
    Mode,
    ModeDefault,                // mode 0; the modes follow in their number order
    ModeDOS,
    ModeVersion10,
    ModeWinSplit,
    ModeSelfUniting,
    ModeSelfUnitingWindows,
    CommentLoad,
    CommentSave,
    CommentClear,
    CreateBatch,
    DeleteSourceAfterSplit,
    DeleteBlocksAfterUnite,

    // The built-in filters, "title|mask".
    FilterAllFiles,
    FilterTalvoSplit,
    FilterWinSplit,
    FilterWindowsMedia,

    // The information panel.
    NoFileSelected,
    WillBeOfBlocks,
    TotalOfBlocks,
    Size,
    SizeOfOriginal,
    Extension,
    ExtensionOfOriginal,
    SizeOfLastBlock,
    Attributes,
    AttributesOfOriginal,
    Modified,
    DateTimeOfOriginal,
    FileToCreate,               // a set written by another program: the name it unites to
    FileToCreateTip,            // the tooltip of the name a set offers only as a guess
    IntoFolder,                 // "%s" is the folder a split or unite writes into
    Bytes,                      // "%s bytes"
    UnknownTime,
    // Why Go is hidden, shown under the rows.
    GoNoTarget,
    GoTargetReadOnly,
    GoTargetRamDisk,
    GoOneBlock,
    GoNoBlockSize,
    GoTooLarge,
    GoNoSetHeader,
    GoSetUnreadable,
    GoNoNameToCreate,
    GoNameNotPlain,

    // Messages.
    ErrorCaption,
    InvalidBlockSize,
    StubNotFound,
    StubCorrupted,

    // Favorites and the add-to-favorites dialog.
    FavoriteExists,
    FavoriteNotStorable,
    AddToFavoritesMessage,
    FavoriteTitle,
    FavoritePath,
    ButtonOK,
    ButtonCancel,
    DiskTitle,                  // "Disk %s", the title proposed for a volume's root

    // The file types the program registers with the desktop.
    FileTypeTalvoSplit,
    FileTypeDOS,
    FileTypeBlock001,           // ".001"; the next nine follow in their number order
    FileTypeBlock002,
    FileTypeBlock003,
    FileTypeBlock004,
    FileTypeBlock005,
    FileTypeBlock006,
    FileTypeBlock007,
    FileTypeBlock008,
    FileTypeBlock009,
    FileTypeBlock010,

    // Split, unite and stop; the confirmation and next-disk dialogs.
    GoStop,
    SplitCompletedCaption,
    SplitCompleted,             // "%s" is the source path
    SplitAbortedCaption,
    SplitAborted,
    SplitAbortedRemoved,        // "%1" the number of files, "%2" their paths
    SplitAbortedLeft,           // "%1" the number of files, "%2" their paths
    SplitRemovedStale,          // put behind SplitCompleted; "%1" the number of files, "%2" their paths
    UniteCompletedCaption,
    UniteCompleted,             // "%s" is the path of the file created
    UniteVerified,              // "%s" is the path of the file created
    UniteNoChecksumFile,        // put behind UniteCompleted when the set had no checksum file
    UniteUnchecked,             // put behind UniteCompleted; "%1" the blocks without a checksum
    UniteAbortedCaption,
    UniteEndUnknownCaption,
    UniteEndUnknown,            // "%s" the united file
    UniteNameRefused,           // "%1" the name a batch file gave
    UniteAborted,
    CloseDuringSplit,
    CloseDuringUnite,
    VerifyCaption,
    VerifyWhole,                // "%s" is the path of the set
    VerifyPartly,               // "%1" the path of the set, "%2" the blocks without a checksum
    VerifyDamagedCaption,
    VerifyDamaged,              // "%s" is the path of the set; the report's lines follow
    VerifyMoreLines,            // "%1" the number of lines not shown
    ReplaceUnitedFile,          // "%s" is the path of the file that exists
    ConfirmTitle,
    ConfirmDescription,
    ConfirmMessage,
    ConfirmMessage2,
    ConfirmBlockSize,
    ConfirmBlockCount,
    ConfirmLastBlockSize,
    ConfirmAsk,
    ConfirmReplaces,            // "%1" the number of files, "%2" the first names
    ConfirmNotOfASet,           // "%1" a file's name
    ConfirmInto,                // "%s" is the folder the blocks are written into
    ButtonYes,
    ButtonNo,
    KiloBytes,                  // " (%s KB)", put behind a "%s bytes" text
    NextDiskTitle,
    NextDiskForBlock,           // "%1" the block, "%2" the number of blocks
    NextDiskForUnite,           // "%1" the disk, "%2" the number of disks
    NextDiskForInfoFile,
    NextDiskForBatchFile,
    NextDiskForChecksumFiles,
    LocationOfFile,
    Browse,
    DontAskInFuture,
    ButtonContinue,
    ButtonAbort,
    FilterBlocks,               // "title|mask"

    // The comment's file dialogs, the new-folder box, the delete confirmation.
    CommentFileFilter,          // a file dialog's filter: "title (mask)" entries split by ";;"
    NewFolderPrompt,
    ConfirmDeleteCaption,
    ConfirmDeleteToTrash,       // "%s" is the path
    ConfirmDeletePermanently,   // "%s" is the path
    CannotReadFile,             // "%1" the path, "%2" the reason
    CannotWriteFile,            // "%1" the path, "%2" the reason
    CannotCreateFolder,         // "%s" the reason
    FolderNameOutside,
    CommentTooLong,
    CannotDelete,               // "%s" is the path
    CannotDeleteVolume,         // "%s" is the path
    HelpTitle,
    HelpClose,
    LocationPrompt,             // the location line (Ctrl+L) while it is empty
    LocationNotFound,           // "%s" the path

    // The settings dialog.
    SettingsTitle,
    SettingsGeneral,
    SettingsSplitting,
    SettingsSourceData,
    SettingsNewData,
    SettingsFilterDesigner,
    SettingsPageGeneral,
    SettingsPageSplitting,
    SettingsPageFavorites,
    SettingsPageFilter,
    SettingsView,
    SettingsShowHidden,
    SettingsShowVirtual,
    SettingsHotTrack,
    SettingsFlatButtons,
    SettingsStartup,
    SettingsRestoreAssociations,
    SettingsRestoreNow,
    SettingsSplitNote,          // two lines
    SettingsDefaultBlockSize,
    SettingsDefaultBufferSize,
    SettingsAskForEachDisk,
    SettingsWriteChecksums,
    SettingsRecoveryPercent,    // the settings' spin box of the recovery data's share
    SettingsRecoveryNone,       // the spin box at 0
    RecoveryChoice,             // the Additional page's label of the recovery data's share
    RecoveryRow,                // "%1" percent, "%2" whole blocks that may be lost
    SplitRecoveryWritten,       // "%1" whole blocks the recovery data written may rebuild
    SettingsColumnTitle,
    SettingsColumnPath,
    SettingsRename,
    SettingsDelete,
    SettingsCheckPath,
    InformationCaption,
    WarningCaption,
    PathExists,
    PathNotExists,
    SettingsColumnFilterMask,
    NotValidInteger,            // "%s" the text
    SizeBoxInvalid,             // "%1" the box's label, "%2" its text

    // The About box.
    AboutCaption,
    AboutDescription,
    AboutVersion,
    AboutCopyright,
    AboutEMail,
    AboutWeb,
    AboutCopyAddress,
    AboutMailName,
    AboutMailSubject,           // "%s" the product and its version

    // A run in progress, beside the bar and in the title.
    ProgressBytes,              // %1 percent, %2 bytes done, %3 of all
    ProgressBlock,              // %1 the block at work, %2 of all
    ProgressSpeed,              // %1 bytes a second, %2 time left
    ProgressMeasuring,
    ProgressDone,               // %1 bytes a second, %2 the time it took
    ProgressTitle,              // %1 percent, %2 the window's title
    OpenFolder,
    // The block size box: the presets' names and the limits of the kinds of set.
    PresetFat32,
    PresetCD700,
    PresetCD650,
    PresetEMail,
    PresetFloppy,
    BlockSizeHeaderLimit,       // %s the largest block
    BlockSizeRawLimit,          // the same
    BlockSizeNow,               // %s the size the box takes instead
    GoPiecesTooMany,            // %1 the blocks asked for, %2 the least block
    GoPiecesUneven,             // %1 the blocks asked for, %2 and %3 the counts that can be made
    WriteChecksums,
    ToolTipWithKey,             // %1 the tooltip, %2 its shortcut
    NextDiskNotThere,           // %s the path given
};

// The text of id.
QString LoadStr(Str id);
// A text with "%s" replaced by argument.
QString FormatStr(Str id, const QString& argument);
