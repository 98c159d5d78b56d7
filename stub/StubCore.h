// Everything the stub program decides, without any UI toolkit: the launcher at the head of a
// self-uniting first block, the set's figures the uniting window shows, the unite with its
// progress, next-disk requests and verdict. A front end (a window toolkit, the terminal)
// implements TStubUi and drives one TStubCore; what touches the system beyond the engine's own
// file layer (the image size, the launcher's copy, the folder browser's start) is in
// StubPlatform.h, one implementation per system.
//
// Every text here and every text the engine gives is UTF-8; file names are passed as they are.
#pragma once

#include "Engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The labels of the stub's windows, shared by its front ends. "&" marks an accelerator letter.
// Its messages and their captions are in the text table (MessageTable.h).
namespace StubText {
inline constexpr const char* NoFileSelected = "no file selected";
inline constexpr const char* TotalOfBlocks = "Total of Blocks:";
inline constexpr const char* SizeOfOriginal = "Size of Original:";
inline constexpr const char* ExtensionOfOriginal = "Extension of Original:";
inline constexpr const char* DestinationDirectory = "&Destination Directory (if not exists will be created):";
inline constexpr const char* Browse = "Bro&wse...";
inline constexpr const char* Unite = "&Unite";
inline constexpr const char* Exit = "E&xit";
inline constexpr const char* BrowseTitle = "Please specify a directory";
inline constexpr const char* NextDiskCaption = "Insert next disk";
inline constexpr const char* LocationOfFile = "&Location of the file:";
inline constexpr const char* Continue = "&Continue";
inline constexpr const char* Abort = "&Abort";
} // namespace StubText

// "Do you want to process the file 'name'?" for the program file's name without its folder.
std::string LauncherQuestion(const std::string& programFile);
// "Please insert disk #disk of count."
std::string NextDiskMessage(uint16_t disk, uint16_t count);
// "Uniting of the file 'path' from blocks is completed." or "... is aborted."
std::string VerdictText(const std::string& unitedFile, bool completed);
// "The file 'path' exists. Replace it with the united file?"
std::string ReplaceQuestion(const std::string& existingFile);
// What to run when a unite failed and recovery files lie beside firstBlock; empty otherwise.
std::string RecoveryHint(const std::string& firstBlock);
// "A relative folder is taken in 'folder'; ~ is your home folder."
std::string RelativeFolderHint(const std::string& setFolder);
// "Relative folders are taken in 'folder'.": the windows' line under the destination, with
// folder as the caller shows it (shortened to fit, say).
std::string RelativeFolderNote(const std::string& folder);
// A folder as a person reads it: without the separator at its end, unless it is a root.
std::string ShownFolder(std::string folder);
// The folder a typed destination names: a leading "~" alone or before a separator stands for
// home, a relative path is taken in setFolder (without its leading "./"), an absolute one is
// kept. Nothing else is changed: a ".." may stand for a linked folder's parent.
std::string ResolveDestination(const std::string& typed, const std::string& setFolder, const std::string& home);
// A size as "1,457,664 bytes", digits grouped by threes with separator (none when empty).
std::string SizeText(int64_t size, const std::string& separator);

// What the stub asks of its front end. Every call is modal: it returns when the user answered.
class TStubUi {
public:
    virtual ~TStubUi();
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // A message with an OK button.
    virtual void showMessage(TMessageIcon icon, const std::string& caption, const std::string& text) = 0;
    // The next-disk dialog: message (NextDiskMessage) and the path where the block is expected.
    // False for Abort (or Esc); true for Continue, with path then holding what the dialog
    // shows (changed only by its Browse). Whether a file is there is checked by the caller.
    virtual bool askNextDisk(const std::string& message, std::string& path) = 0;
    // The bar's position of 0..maximum during a unite, and 0 after it.
    virtual void setProgress(int64_t position, int64_t maximum) = 0;
    // Starts program with the arguments, without a shell and without waiting for it.
    virtual bool startDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Around the unite: an hourglass cursor, say.
    virtual void setBusy(bool busy);
};

// The running program as the stub sees it. main() fills it from the process; a test names a
// first block or the stub file instead.
struct TStubProgram {
    // The file read for the image size and for the launcher's copy.
    std::string ImageFile = "/proc/self/exe";
    // The program's full path: named in the launcher's question and handed to the copy.
    std::string FileName;
    // The command-line parameters, without the program. The first one is the first block.
    std::vector<std::string> Params;
    // Groups the digits of the original's size.
    std::string ThousandsSeparator = ",";
};

// What the uniting window shows of a set: each value and whether it is known (an unknown one
// reads "no file selected" and is shown disabled).
struct TStubSetView {
    // The united file's name, the window's caption; empty when the first block cannot be read.
    std::string Caption;
    std::string Total = StubText::NoFileSelected;
    std::string Size = StubText::NoFileSelected;
    std::string Ext = StubText::NoFileSelected;
    // Line breaks are "\n"; empty for a set without a comment.
    std::string Comment;
    bool TotalKnown = false;
    bool SizeKnown = false;
    bool ExtKnown = false;
    bool CommentKnown = false;
    // 100 for each block; 100 for a set without a known header.
    int64_t BarMaximum = 100;
};

enum class TStubVerdict {
    NotStarted,   // a blank destination, or No to replacing a file: nothing was done and the window stays
    Completed,    // the whole original stands under UnitedFile()
    Aborted,      // anything else; the verdict's message said so
};

// Asks for disk DiskID of NumOfDisks, whose block is expected at Path, through ui. Returns true
// with the path to read in Path, or false when the user aborted or pressed Continue while no
// file is at the path. A request beyond the last disk (NumOfDisks < DiskID, as after the last
// block) is granted at once without a dialog, Path unchanged.
bool AskNextDisk(uint16_t DiskID, uint16_t NumOfDisks, std::string& Path, TStubUi& ui);

class TStubCore {
public:
    // Reads the image size of program.ImageFile. ui must outlive the core.
    TStubCore(TStubProgram program, TStubUi& ui);
    ~TStubCore();

    // Without parameters the program is the launcher.
    bool isLauncher() const { return m_program.Params.empty(); }
    // The plain stub file: its image is known and no set follows it. Started by itself it
    // ends at once, silently.
    bool isPlainStub() const;

    // Launcher, the part that decides: false, silently, for the plain stub; false after an
    // error message when the program's image cannot be read; else the question's answer.
    bool askToProcess();
    // Launcher: askToProcess(), then writes the checked copy of the stub and starts it with the
    // program's path. Returns whether the copy was started; a failure was shown as an error.
    bool runLauncher();

    // Uniting role: reads the set behind the first parameter into view(); a file that cannot
    // be read is shown as an error and leaves the view empty.
    void readSet();
    const TStubSetView& view() const { return m_view; }

    // The folder of the first block, where a relative destination is taken; it ends with a
    // separator.
    std::string SetFolder() const;
    // Unites the set into destination (created with its parents), as typed and resolved by
    // ResolveDestination. A blank text says that nothing was united. A file that already has
    // the united file's name is replaced only when the user says Yes to it. Shows each failure
    // and then the verdict's message.
    TStubVerdict unite(const std::string& destination);
    // The full path of the file the last unite made or would have made.
    std::string UnitedFile() const;

    // The image size of the program, the offset of the set's header in its first block.
    int32_t ImageSize = 0;
    // The user refused a next-disk request in the current unite.
    bool Aborted = false;
    // The progress of the blocks before the current one: 100 per block.
    int64_t BlockOffset = 0;

private:
    void TalvoSplitProgress(uint16_t PercentDone);
    void TalvoSplitNeedDisk(TDiskNumber DiskID, TDiskNumber NumOfDisks, std::string& Path, bool& Continue);
    void showEngineMessage(const TEngineMessage& message);
    std::string unitedName() const;

    TStubProgram m_program;
    TStubUi& m_ui;
    std::unique_ptr<TTalvoSplit> m_engine;
    TStubSetView m_view;
    bool m_engineRefused = false;
};
