// The real boxes and dialogs behind MainDialogs.
#pragma once

#include "MainDialogs.h"

#include <QPointer>
#include <QWidget>

// Shows every box over the parent it is given, or over window when that is null (a run's
// requests and engine messages come without one).
class WindowDialogs : public MainDialogs {
public:
    // The window is only referred to, never owned. Without one, a request that has a null parent
    // opens its box with no parent at all.
    explicit WindowDialogs(QWidget* window = nullptr);

    void showMessage(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
    // True only if the user chose the button that opens the folder.
    bool showCompletion(QWidget* parent, const QString& caption, const QString& text) override;
    void notify(const QString& title, const QString& text) override;
    bool confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize, qint64 lastBlockSize,
                      qint64 totalBlocks, const QString& modeText, const QStringList& replacedFiles,
                      const QString& targetFolder) override;
    bool needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks, const QString& blockPath,
                          bool& dontAsk, QString& newPath) override;
    bool needDiskForInfoFile(QWidget* parent, int operation, const QString& folder, QString& newFolder) override;
    bool needDiskForBatchFile(QWidget* parent, int operation, const QString& folder, QString& newFolder) override;
    bool needDiskForChecksumFiles(QWidget* parent, int operation, const QString& folder, QString& newFolder) override;
    bool askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title) override;
    QString openTextFile(QWidget* parent, const QString& filter) override;
    // Empty when cancelled; defaultSuffix completes a name typed without an extension.
    QString saveTextFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    // text is output only: its old content is neither shown nor kept.
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    // Blocks until the dialog closes and returns its result code; the caller keeps ownership of
    // the dialog.
    int execDialog(QDialog& dialog) override;
    void openUrl(const QUrl& url) override;

private:
    // May still return null, when neither widget exists.
    QWidget* over(QWidget* parent) const { return parent ? parent : m_window.data(); }

    // A QPointer turns null by itself when the window is destroyed, so a late request gets no
    // parent instead of a dangling pointer.
    QPointer<QWidget> m_window;
};
