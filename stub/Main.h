// The stub program's main window: the launcher at the head of a self-uniting first block,
// and the window that unites the set.
#pragma once

#include "Engine.h"
#include "StubDialogs.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TTalvoBevel;

// The running program as the window sees it. main() fills it from the process; a test names
// a first block or the stub file instead.
struct TStubProgram {
    // The file read for the image size and for the launcher's copy.
    QString ImageFile = QStringLiteral("/proc/self/exe");
    // The program's full path: named in the launcher's question and handed to the copy.
    QString FileName;
    // The command-line parameters, without the program.
    QStringList Params;
};

// The length of the program image at the head of imageFile (by default the running program's
// own file), which is where a self-uniting set's header starts; 0 when it cannot be read.
int32_t GetImageSize(const QString& imageFile = QStringLiteral("/proc/self/exe"));

// Whether the program file is the plain stub: its image is known and nothing follows it.
bool IsPlainStub(const QString& programFile, int32_t imageSize);

// Without parameters the window is the launcher: its constructor asks whether to process the
// set behind the program, writes the stub copy to the cache folder and starts it with the
// program's path, and the window is never shown (isLauncher()). With a parameter, the first
// block of a set, it shows the set and unites it once; the window closes after a unite.
class TMainFormTalvoUnite : public QWidget {
    Q_OBJECT
public:
    // dialogs may be null for the real dialogs.
    explicit TMainFormTalvoUnite(const TStubProgram& program, std::unique_ptr<StubDialogs> dialogs = {},
                                 QWidget* parent = nullptr);
    ~TMainFormTalvoUnite() override;

    bool isLauncher() const { return m_program.Params.isEmpty(); }

    QLabel* laDestDir;
    QLineEdit* edDestDir;
    QPushButton* btnBrowseTargetDir;
    QPushButton* btnUnite;
    QPushButton* btnExit;
    TTalvoBevel* Bevel1;
    QProgressBar* ProgressBar1;
    QLabel* laParam1;
    QLabel* laTotal;
    QLabel* laParam2;
    QLabel* laSize;
    QLabel* laParam3;
    QLabel* laExt;
    QPlainTextEdit* edComment;

    // The image size of the program, the offset of the set's header in its first block.
    int32_t ImageSize = 0;
    // The user refused a next-disk request in the current unite.
    bool Aborted = false;
    // The progress of the blocks before the current one: 100 per block.
    int32_t BlockOffset = 0;

public slots:
    void btnExitClick();
    void btnUniteClick();
    void btnBrowseTargetDirClick();

private:
    void FormCreate();
    void runLauncher();
    void ShowSetInfo();
    void TalvoSplitProgress(TTalvoSplit& Sender, uint16_t PercentDone);
    void TalvoSplitNeedDisk(TTalvoSplit& Sender, TDiskNumber DiskID, TDiskNumber NumOfDisks,
                            std::string& Path, bool& Continue);
    void showEngineMessage(const TEngineMessage& message);
    void createControls();
    void placeValue(QLabel* label, const QString& text, bool known);
    // The name of the united file: the first block's name with the set's extension.
    QString unitedName() const;

    TStubProgram m_program;
    std::unique_ptr<StubDialogs> m_dialogs;
    std::unique_ptr<TTalvoSplit> m_engine;
    bool m_engineRefused = false;
};
