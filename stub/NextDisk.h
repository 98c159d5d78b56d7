// The stub's next-disk dialog.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class StubDialogs;
class TTalvoBevel;

// Names the disk wanted and the path where the block is expected; the path can be changed
// only through Browse. Continue closes with Accepted, Abort or Esc with Rejected.
class TNeedDiskForm : public QDialog {
    Q_OBJECT
public:
    explicit TNeedDiskForm(StubDialogs& dialogs, QWidget* parent = nullptr);

    QLabel* laBlockPath;
    QLineEdit* edPath;
    QPushButton* btnBrowse;
    QPushButton* btnContinue;
    QPushButton* btnAbort;
    TTalvoBevel* Bevel1;
    QLabel* laMsg;
    TTalvoBevel* Bevel2;

public slots:
    void btnBrowseClick();

private:
    StubDialogs& m_dialogs;
};

// Asks for disk DiskID of NumOfDisks, whose block is expected at Path. Returns true with the
// path to read in Path, or false when the user aborted or pressed Continue while no file is
// at the path. A request beyond the last disk (NumOfDisks < DiskID, as after the last block)
// is granted at once without a dialog, Path unchanged. The dialog runs through dialogs.
bool AskNextDisk(quint16 DiskID, quint16 NumOfDisks, QString& Path, StubDialogs& dialogs);
