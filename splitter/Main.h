// TMainFormTalvoSplit: the splitter's main window. Two tree panes (the source of folders and
// files, the target of folders), the parameter pages under the source, the information panel
// and the progress bar under the target, and the button column. The window is in one of three
// states, chosen by the source selection: no file, split mode (a plain file) or unite mode
// (a ".tvo" first block, a ".wsp" information file, a self-uniting first block or the first piece
// of a set another program wrote).
#pragma once

#include "Associations.h"
#include "BlockSizes.h"
#include "FileDrop.h"
#include "Help.h"
#include "FavoritesText.h"
#include "Filters.h"
#include "MainDialogs.h"
#include "Numbers.h"
#include "RunController.h"
#include "RunProgress.h"
#include "WindowChoices.h"
#include "WindowCursor.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class SplitMode;

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QSpinBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class SettingsKey;
class MainModel;
class ShellTree;
class TLocationEntry;
class TTalvoBevel;
class TTalvoSplit;
class TTalvoTabSet;

// What the window is started with. Everything has a default for the real program.
struct TMainFormOptions {
    QString programFolder;      // holds talvosplit; default: the program's folder. The stub lies
                                // beside it or in its private library folder (ProgramFiles.h)
    QString settingsFile;       // the settings key's file; default: SettingsKey's own
    QString dataFolder;         // receives the file associations; default: the user's data folder
    QString fileToSelect;       // the command line's file, selected at the first activation
    std::unique_ptr<MainDialogs> dialogs;   // default: WindowDialogs, the real boxes
};

class TMainFormTalvoSplit : public QMainWindow {
    Q_OBJECT
signals:
    // The window has begun to close: after a close it accepted, or once the user chose to stop a
    // run and close. A single-instance channel stops sending later starts here.
    void closing();

public:
    enum { ModeDefault, ModeDOS, ModeVersion10, ModeWinSplit, ModeSelfUniting, ModeSelfUnitingWindows };
    // What a click on Go does.
    enum class GoAction { None, Split, Unite, Stop };
    // Typing stops at this many characters of comment; a comment loaded from a file is kept
    // whole (the engine refuses one over 65,535 bytes).
    static constexpr int kMaxCommentLength = 255;

    explicit TMainFormTalvoSplit(TMainFormOptions options = {}, QWidget* parent = nullptr);
    ~TMainFormTalvoSplit() override;

    // The title the window and its taskbar entry show: "Talvo split" with no file selected,
    // else the file's name before " — Talvo split".
    QString ApplicationTitle() const { return m_applicationTitle; }
    bool UnitePanelShown() const { return m_unitePanel; }
    // 0 none, 1 split, 2 unite.
    int CurrentOperation() const { return m_operation; }
    // The engine that inspects the selected sets; runs have engines of their own.
    TTalvoSplit& Engine();
    // The block icon the picture box shows: -1 none, else 0-3 for ".000"-".003", 4 the ".tvo"
    // first block, 5 the ".dos" first block.
    int BlockPicture() const { return m_blockPicture; }

    // Whether the engine is running a split, unite or verify (Go or Verify then shows Stop).
    bool Running() const { return m_running; }
    // Why Go is hidden while a file is selected, as the panel shows it; empty while Go is shown.
    QString GoReason() const { return m_goReason; }

    // Go's actions. A start action is ignored while the engine runs: the window has one engine.
    void TheSplit();
    void TheUnSplit();
    void TheStop();
    // Checks the selected set against its checksum files and tells the verdict; the set's
    // blocks are read, nothing is written. Ignored while the engine runs, and outside unite mode.
    // Verify's button stops it.
    void TheVerify();

    // Recomputes "Will be of Blocks" and "Size of Last Block" of the split panel from the block
    // size box, the mode and the comment (the model's figures).
    void UpdateBlockInfo();
    // Flat tool buttons packed against the right end of each strip, or raised ones at their
    // designed places.
    void SetFlatButtons(bool flat);

    // The favorites lists, "title=path" entries. Whoever changes them rebuilds the menus.
    QStringList& SourceFavorites() { return m_sourceFavorites; }
    QStringList& TargetFavorites() { return m_targetFavorites; }
    // Sort a list case-insensitively and fill its menu; a tree's favorites button is enabled
    // only while its list has entries.
    void BuildSourceFavorites();
    void BuildTargetFavorites();

    // The source tree's per-file rule while the filter is "*.*": clears Allow for shortcuts,
    // description, initialization and batch files ("file_id.diz", ".lnk", ".pif", ".url",
    // ".scf", ".ini", ".bat", without regard to case); leaves it as it is for any other file.
    static void sdfa_ShortcutsBatch(const QString& FileName, bool& Allow);
    // The sort button's picture, an index of the tool images: by name 0/1, by type 7/8, by
    // size 9/10, by date 11/12, the first of each pair while the order is descending.
    int SortImageIndex() const;
    // Enables the comment menu's items for the memo's state; run as the menu opens.
    void pmCommentPopup();
    // The drop target the window feeds from its drag and drop events.
    TFileDropAcceptor& DropTarget() { return *m_dropTarget; }

    // What the settings dialog shares with the window: the settings file (empty for the
    // settings key's own), the place of the file associations, the modal boxes.
    QString SettingsFile() const { return m_options.settingsFile; }
    AssociationTarget Associations() const;
    // The self-uniting stub the splits copy, wherever it was found for the program's folder.
    QString StubFile(SplitMode mode) const;
    MainDialogs& Dialogs() { return *m_options.dialogs; }
    // The Settings and About buttons. After OK in the settings dialog the window reloads its
    // filters and applies the trees' and buttons' settings again.
    void btnSettingsClick();
    void btnAboutClick();

    // Help. The help window shows the book at a context number or topic id, or at its
    // contents for an empty anchor; it is made at its first use.
    void ShowHelpTopic(const QString& anchor);
    THelpWindow* HelpWindow() const { return m_helpWindow.get(); }
    // The help context of a control: its own, a label's buddy's, else its parent's; 999 for
    // the window itself.
    int HelpContextOf(QWidget* control) const;
    // What's-this mode: on while the help cursor is shown and the button stays down.
    bool WhatsThisMode() const { return m_whatsThisMode; }
    // The context of the last popup help shown; 0 before any.
    int LastHelpPopup() const { return m_lastHelpPopup; }

protected:
    // Closing during a run asks whether to stop it; the window closes once the engine has
    // returned. Otherwise the run goes on.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createButtonColumn(QWidget* parent);
    QWidget* createSourcePane();
    QWidget* createTargetPane();
    QWidget* createParametersPage();
    QWidget* createCommentPage();
    QWidget* createAdditionalPage();
    void createInfoPanel(QWidget* parent);
    QToolButton* createToolButton(QWidget* strip, const char* name, int left, int width);
    TTalvoBevel* createSpacer(QWidget* parent, const char* name);

    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void FormResize();
    void FitTreesToScreen();
    void LoadCaptions();
    void LoadFilters();
    void LoadToolImages();
    void LoadBlockPictureIcons();
    void ApplySettings();
    void ApplyViewSettings();
    void RestoreAssociations();
    void EnsureAllFilesFilter();
    void ConnectFavorites();
    void BuildFavorites(QStringList& favorites, QMenu* menu, QToolButton* button, ShellTree* tree);
    void AddToFavorites(ShellTree* tree, QStringList& favorites, const QString& section);
    void btnSourceAddToFavoritesClick();
    void btnTargetAddToFavoritesClick();
    void btnSourceDesktopClick();
    void btnTargetDesktopClick();
    // Gives the size box's presets their names in its list.
    void NamePresets();
    // Puts a block size text into the box: a number as a preset (inserted at the top when it is
    // none), "pieces:N" as it is; an empty one selects the first preset a header takes.
    void ApplyBlockSize(const QString& text);
    void ApplyChoices(const TWindowChoices& choices);
    TWindowChoices CurrentChoices() const;
    void ApplySortButtonImage();
    void LayoutBlockSizeBox();

    void shtSourceDataChange();
    void shtTargetDataChange();
    bool shtDataKeyDown(QToolButton* addToFavorites, QKeyEvent* event);
    void spMainMoved();
    void paSourceBGResize();
    void pnl_InfoResize();
    void ffpbPBPaint();
    void ftsSplitParamsClick();
    // The next (step 1) or previous (-1) enabled page, and the focus on its first control.
    void SwitchPage(int step);
    void FocusPage();
    void cbBytesClick();
    void cbBytesExit();
    void cbFilterChange();
    void edCommentChange();
    void btnGoClick();
    void btnVerifyClick();
    // Settings, Help, About and Exit follow Go, and Verify while it is shown.
    void PlaceButtons();
    void btnSortOrderClick();
    void item_SortByDateClick(QAction* item);
    void ShiftF12();

    // The comment menu (Comment.cpp).
    void ConnectComment();
    void comment_Load();
    void comment_Save();
    void comment_Clear();
    void edCommentContentsChange(int position, int removed, int added);
    // Help and What's this (WhatsThis.cpp).
    void ConnectHelp();
    void help_WhatsThis2Execute();
    void help_WhatsThisExecute();
    bool HelpMouse(QWidget* widget, QMouseEvent* event);
    void ShowHelpPopup(int context, const QPoint& globalPoint);
    // The trees' places (Locations.cpp): the location lines and Ctrl+L, the folders kept
    // from the last start.
    void ConnectLocations();
    void RestoreFolders();
    void StoreFolders();
    // The tree commands (TreeCommands.cpp).
    void btnTargetNewFolderClick();
    bool shtSourceDataKeyUp(QKeyEvent* event);
    // The drop target's handlers (FileDrop.cpp's user, TreeCommands.cpp).
    void CreateDropTarget();
    void DropAccept(TFileDropAcceptor& Sender, const QStringList& Files, bool& Accept);
    void DropFiles(TFileDropAcceptor& Sender, const QStringList& Files);

    // Each panel kind keeps its own delete option, unticked whenever that kind comes up.
    enum class PanelKind { NoFile, Split, Unite };
    // The model's state entered anew: the parameter controls, pages, comment box and options.
    void ConnectModel();
    void EnterPanel();
    // The model's rows, figures, title and Go on the controls.
    void ShowModel();
    // Shows Go as the model decides, else hides it and puts the reason into the panel. Go stays
    // as it is while a run is on (it is Stop then).
    void UpdateGo();
    // The "Into:" line under the rows, as the model gives it.
    void ShowInto();
    void ShowRecoveryLine();
    void SetFileIcon(const QString& path);
    void SetModeTabs(int mode);
    void SelectTab(int index);
    void SetParametersEnabled(bool enabled);
    void SetValue(QLabel* value, const QString& text);
    void ShowRow(int row, bool shown);
    void ShowError(const QString& text);
    void SetProgressMaximum(qint64 blocks);
    QString SourcePath() const;
    QString TargetPath() const;

    // Runs request on the run controller and waits for its end, the window answering meanwhile;
    // an error the engine threw is shown here.
    RunResult RunEngine(const RunRequest& request);
    void SetBlockPicture(int64_t block);
    // A desktop notification of a run's end, while another window is the active one.
    void NotifyIfAway(const QString& title, const QString& text);
    // The progress line under the panel's rows and the percent in the title while a run goes.
    void StartProgress(int64_t totalBytes, int64_t blocks);
    void ShowProgress();
    void EndRun(GoAction idleAction);

    TMainFormOptions m_options;
    std::unique_ptr<SettingsKey> m_settings;
    // What the panel shows and Go does; it also reads the headers of the sets the user selects.
    MainModel* m_model = nullptr;
    RunController* m_runner = nullptr;
    QString m_applicationTitle;
    QString m_helpFile;
    QStringList m_sourceFavorites;
    QStringList m_targetFavorites;
    QList<QPixmap> ilSmall;
    QList<QIcon> m_toolIcons;      // ilSmall's images with those for twice the density
    QList<QIcon> m_blockIcons;
    int m_operation = 0;
    int m_blockPicture = -1;
    bool m_splitterMoved = false;
    bool m_firstActivation = true;
    bool m_fittedToScreen = false;
    bool m_unitePanel = false;
    bool m_whatsThisMode = false;
    WindowCursor m_cursor;            // busy during a run, the help cursor in What's-this mode
    bool m_destroying = false;
    GoAction m_goAction = GoAction::None;
    bool m_running = false;
    bool m_verifying = false;
    bool m_selectionChangedWhileRunning = false;
    bool m_closeAfterRun = false;     // the user chose to stop the run and close
    PanelKind m_panelKind = PanelKind::NoFile;
    bool m_deleteSourceAfterSplit = false;
    bool m_deleteBlocksAfterUnite = false;
    QString m_goReason;
    int m_runMode = 0;
    RunProgress m_progress;
    QElapsedTimer m_runClock;
    std::unique_ptr<TFileDropAcceptor> m_dropTarget;
    TLocationEntry* m_sourceLocation = nullptr;
    TLocationEntry* m_targetLocation = nullptr;
    // A window of its own, not the main window's child: a dialog that is modal to the main
    // window (the settings dialog) leaves the help usable beside it.
    std::unique_ptr<THelpWindow> m_helpWindow;
    std::unique_ptr<THelpMouseHook> m_helpHook;
    int m_whatsThisContext = 0;         // recorded as WhatsThisPopupMenu opens
    QPoint m_whatsThisPoint;
    int m_lastHelpPopup = 0;
    // Typing keeps the comment within kMaxCommentLength characters (or within a longer text's
    // length); a file's text is loaded whole. Filled by edCommentContentsChange.
    bool m_loadingComment = false;
    int m_commentLimit = 0;
    int m_commentChangeEnd = 0;
    int m_commentAdded = 0;

    // Controls, named as the window's design names them (their objectName too).
    TTalvoBevel* bvLeft;
    TTalvoBevel* bvBottom;
    QWidget* paMainButtons;
    QPushButton* btnGo;
    QPushButton* btnVerify;
    QPushButton* btnSettings;
    QPushButton* btnHelp;
    QPushButton* btnAbout;
    QPushButton* btnClose;
    QWidget* ffpbPB;
    QWidget* paMain;
    QSplitter* spMain;
    QWidget* paMainTargetBG;
    TTalvoBevel* TalvoBevel5;
    QWidget* paTargetTopBG;
    QLabel* laTargetData;
    QWidget* paTargetButtons;
    QToolButton* btnTargetDesktop;
    QToolButton* btnTargetNewFolder;
    QToolButton* btnTargetFavorites;
    QToolButton* btnTargetAddToFavorites;
    QToolButton* btnHelpWhatsThis;
    ShellTree* shtTargetData;
    TTalvoBevel* TalvoBevel7;
    QWidget* pnl_Info;
    TTalvoBevel* TalvoBevel6;
    QProgressBar* ProgressBar1;
    QWidget* paMainSourceBG;
    TTalvoBevel* bvMainSourceBG;
    QWidget* paSourceTopBG;
    QLabel* laSourceData;
    QWidget* paSourceButtons;
    QToolButton* btnSourceDesktop;
    QToolButton* btnSortOrder;
    QToolButton* btnSourceFavorites;
    QToolButton* btnSourceAddToFavorites;
    ShellTree* shtSourceData;
    TTalvoBevel* TalvoBevel2;
    QStackedWidget* Notebook1;
    TTalvoBevel* TalvoBevel1;
    TTalvoTabSet* ftsSplitParams;
    QLabel* laFilter;
    QComboBox* cbFilter;
    QLabel* laBlockSize;
    QComboBox* cbBytes;
    QLabel* laMode;
    QComboBox* cbMode;
    QPlainTextEdit* edComment;
    QCheckBox* cbDel;
    QCheckBox* cbBAT;
    QCheckBox* cbCRC;
    QLabel* laRecovery;
    QSpinBox* seRecovery;
    QLabel* laTotalBlocks;
    QLabel* laTotalBlocksCount;
    QLabel* laTotalSize;
    QLabel* laTotalSizeValue;
    QLabel* Label1;
    QLabel* laExt;
    QLabel* laParam4;
    QLabel* laParam4Value;
    QLabel* laParam5;
    QLabel* laParam5Value;
    QLabel* laParam6;
    QLabel* laParam6Value;
    QLabel* laNoFile;
    QLabel* laGoReason;
    // Row 3's value while the set offers the name to create only as a guess: the user's to change.
    QLineEdit* edFileToCreate;
    // Under the rows while Go shows: the folder the new files go into.
    QLabel* laInto;
    QLabel* laRecoveryRow;
    // In the same place while a run goes: its percent, bytes, speed, time left and block.
    QLabel* laProgress;
    QMenu* SortPopupMenu;
    QAction* item_SortByName;
    QAction* item_SortByType;
    QAction* item_SortBySize;
    QAction* item_SortByDate;
    QMenu* WhatsThisPopupMenu;
    QAction* WhatsThis1;
    QMenu* pmSourceFavorites;
    QMenu* pmTargetFavorites;
    QMenu* RxPopupMenu1;
    QAction* item_Load;
    QAction* item_Save;
    QAction* N1;
    QAction* item_Clear;
};
