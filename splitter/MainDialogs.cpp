#include "MainDialogs.h"

#include "AddToFav.h"
#include "Info.h"
#include "NeedDisk.h"

MainDialogs::~MainDialogs() = default;

void MainDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                              const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool MainDialogs::confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize,
                               qint64 lastBlockSize, qint64 totalBlocks, const QString& modeText)
{
    return ConfirmSplit(sourceName, blockSize, lastBlockSize, totalBlocks, modeText, parent);
}

bool MainDialogs::needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks,
                                   const QString& blockPath, bool& dontAsk, QString& newPath)
{
    return NeedDiskForBlock(operation, diskId, numOfDisks, blockPath, dontAsk, newPath, parent);
}

bool MainDialogs::needDiskForInfoFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForInfoFile(operation, folder, newFolder, parent);
}

bool MainDialogs::needDiskForBatchFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForBatchFile(operation, folder, newFolder, parent);
}

bool MainDialogs::askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title)
{
    return AskFavoriteTitle(folderPath, title, parent);
}
