// TSettingsForm: the settings dialog. It edits, on copies, everything the user sets once for
// later runs: the trees' view, the associations at start, the default block and buffer sizes
// and mode, the next-disk question, whether a split writes checksum files, both favorites lists and the source tree's filters. Only
// OK makes the changes: the favorites go back to the caller, the rest to the settings file,
// and the main window then applies them. "Restore associations now" acts at once.
#pragma once

#include "Associations.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>

class MainDialogs;
class QButtonGroup;
class QKeyEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SettingsKey;
struct TFilter;
class TCheckBox95;

// What the dialog needs of the program around it.
struct TSettingsContext {
    QString settingsFile;                           // empty: the settings key's own file
    AssociationTarget associations;                 // where "Restore associations now" writes
    MainDialogs* dialogs = nullptr;                 // the message boxes; must be set
    std::function<void(const QString&)> showHelp;   // opens the help book at a topic
};

// Both favorites lists, "title=path" entries.
struct TFavoritesLists {
    QStringList source;
    QStringList target;
};

// Runs the dialog over parent on the favorites lists: after OK they hold the user's edits and
// the settings are written. Returns QDialog::Accepted or QDialog::Rejected; the caller applies
// the lists and the written settings.
int ShowSettings(TSettingsContext context, TFavoritesLists& favorites, QWidget* parent);

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    enum Page { PageGeneral, PageSplitting, PageSourceFavorites, PageTargetFavorites, PageFilter };
    // The help topic of each page, in page order.
    static const QStringList HelpTopicIds;

    // Builds the dialog and reads the stored settings (FormCreate).
    TSettingsForm(TSettingsContext context, const QStringList& sourceFavorites,
                  const QStringList& targetFavorites, QWidget* parent = nullptr);
    // Writes the settings when the dialog ended with OK (FormDestroy).
    ~TSettingsForm() override;

    // The working copies, "title=path" entries, with the user's deletions and renamings.
    const QStringList& SourceFavorites() const { return m_sourceFavorites; }
    const QStringList& TargetFavorites() const { return m_targetFavorites; }
    // Fills both favorites lists from the working copies.
    void FillFavorites();
    // Appends the preset sizes after the current values heading the size boxes' lists.
    void FillSizePresets();

    // OK is refused, with a message naming the box, while a size box holds a text that is not
    // a whole number; the Splitting page then shows with that box focused.
    void done(int result) override;

    // The event handlers, public so that tests can drive them as the user does.
    void ChangePage(int page);
    void btnHelpClick();
    void btnRestoreAssociationsClick();
    void cbBytesExit();
    void cbBufferExit();
    void btnSourceRenameClick();
    void btnSourceDeleteClick();
    void btnSourceCheckPathClick();
    void btnTargetRenameClick();
    void btnTargetDeleteClick();
    void btnTargetCheckPathClick();
    // Whether a filter row is protected: its title is that of "All Files" or "Talvo split File".
    bool IsProtectedRow(int row) const;

    // Header band.
    QWidget* TopPanel;
    QLabel* imgAppIcon;
    QLabel* laSettingsTitle;
    QLabel* laDescription;
    // Page selectors.
    QButtonGroup* PageSelectors;
    QRadioButton* rbGeneral;
    QRadioButton* rbSplitting;
    QLabel* laFavorites;
    QRadioButton* rbSourceFavorites;
    QRadioButton* rbTargetFavorites;
    QRadioButton* rbFilter;
    QStackedWidget* Notebook1;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    // General.
    QLabel* Image1;
    QLabel* laView;
    QCheckBox* cbShowHiddenFiles;
    QCheckBox* cbShowVirtualFolders;
    QCheckBox* cbHotTrack;
    QCheckBox* cbFlatBtns;
    QLabel* imgStartUp;
    QLabel* laStartUp;
    TCheckBox95* cbRestoreAssociations;
    QPushButton* btnRestoreAssociations;
    // Splitting.
    QLabel* imgSplit;
    QLabel* laSplit;
    QLabel* laDefaultBlockSize;
    QComboBox* cbBytes;
    QLabel* laDefaultBufferSize;
    QComboBox* cbBuffer;
    QLabel* laMode;
    QComboBox* cbMode;
    QCheckBox* cbAskForEachDisk;
    QCheckBox* cbWriteChecksums;
    QLabel* laRecoveryPercent;
    QSpinBox* seRecoveryPercent;
    // Favorites.
    QTreeWidget* lvSource;
    QPushButton* btnSourceRename;
    QPushButton* btnSourceDelete;
    QPushButton* btnSourceCheckPath;
    QTreeWidget* lvTarget;
    QPushButton* btnTargetRename;
    QPushButton* btnTargetDelete;
    QPushButton* btnTargetCheckPath;
    // Filter Designer: column 0 of the design (the row handles) is the vertical header, so the
    // table's columns 0 and 1 are the title and the mask.
    QTableWidget* sgFilter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    QWidget* createGeneralPage();
    QWidget* createSplittingPage();
    QWidget* createFavoritesPage(QTreeWidget*& list, QPushButton*& rename, QPushButton*& remove,
                                 QPushButton*& checkPath, const char* suffix);
    QWidget* createFilterPage();
    void PlaceBox(QLabel* label, QComboBox* box);
    void ReadSettings();
    void ReadFilters(SettingsKey& key);
    void SetFilterRow(int row, const TFilter& filter);
    void AppendFilterRow();
    void MoveFilterRow(int fromRow, int toRow);

    // Size boxes.
    void SizeBoxExit(QComboBox* box);
    // The number in a size box: up to 4,294,967,295 in the block size box, whose stored size
    // a raw set may use; a 32-bit integer in the buffer box.
    bool ReadSizeBox(const QComboBox* box, int64_t& size) const;
    void ShowPendingSizeError();
    // Favorites.
    static void FillFavoritesList(QTreeWidget* list, const QStringList& favorites);
    void RenameFavorite(QTreeWidget* list);
    void DeleteFavorite(QTreeWidget* list, QStringList& favorites);
    void CheckFavoritePath(QTreeWidget* list);
    void FavoriteEdited(QTreeWidget* list, QStringList& favorites, QTreeWidgetItem* item);
    // Filter Designer.
    void sgFilterSelectCell(int row);
    bool sgFilterKeyPress(QKeyEvent* event);
    void sgFilterKeyUp(QKeyEvent* event);

    TSettingsContext m_context;
    QStringList m_sourceFavorites;
    QStringList m_targetFavorites;
    int m_dialogUnit = 6;
    int m_textHeight = 13;
    bool m_movingRow = false;
    QComboBox* m_pendingSizeError = nullptr;
};
