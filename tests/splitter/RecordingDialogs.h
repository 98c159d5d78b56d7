// The window tests' MainDialogs: records every box asked for and answers at once, without
// timers. Each answer has a default that lets a run go on; a test sets the ones it needs.
// Without widgets, like the interface: the run controller's test links the model alone.
#pragma once

#include "MainDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

struct ShownMessage {
    MainDialogs::Icon icon;
    QString caption;
    QString text;
};

class RecordingDialogs : public MainDialogs {
public:
    // Message boxes, in order; whileMessageIsUp runs as a box would be up (taking the focus).
    QList<ShownMessage> messages;
    std::function<void()> whileMessageIsUp;
    void showMessage(QWidget*, Icon icon, const QString& caption, const QString& text) override
    {
        messages << ShownMessage { icon, caption, text };
        if (whileMessageIsUp)
            whileMessageIsUp();
    }
    // The end of a completed run counts among the messages; openFolderAnswer is the user's
    // choice of "Open Folder" there.
    bool openFolderAnswer = false;
    bool showCompletion(QWidget* parent, const QString& caption, const QString& text) override
    {
        showMessage(parent, Icon::Information, caption, text);
        return openFolderAnswer;
    }
    // Desktop notifications, "title: text".
    QStringList notices;
    void notify(const QString& title, const QString& text) override { notices << title + QLatin1String(": ") + text; }

    QStringList captions() const
    {
        QStringList list;
        for (const ShownMessage& shown : messages)
            list << shown.caption;
        return list;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const ShownMessage& shown : messages)
            list << shown.text;
        return list;
    }
    // "caption: text" of each box.
    QStringList lines() const
    {
        QStringList list;
        for (const ShownMessage& shown : messages)
            list << shown.caption + QLatin1String(": ") + shown.text;
        return list;
    }

    // The split confirmation: how often it came, what it named as replaced and as the target
    // folder, and the answer.
    int confirmations = 0;
    QStringList replaced;
    QString confirmedFolder;
    bool confirmAnswer = true;
    bool confirmSplit(QWidget*, const QString&, qint64, qint64, qint64, const QString&,
                      const QStringList& replacedFiles, const QString& targetFolder) override
    {
        ++confirmations;
        replaced = replacedFiles;
        confirmedFolder = targetFolder;
        return confirmAnswer;
    }

    // Yes/No questions and their answer; onQuestion runs while the question is up.
    QStringList questions;
    bool questionAnswer = true;
    std::function<void()> onQuestion;
    bool confirm(QWidget*, const QString&, const QString& text) override
    {
        questions << text;
        if (onQuestion)
            onQuestion();
        return questionAnswer;
    }

    // Every next-disk dialog shown, in order: "block N", "information file", "batch file",
    // "checksum files".
    QStringList asked;
    // Next-disk requests. A block's request goes on where the engine proposes unless onBlock
    // answers otherwise; a block beyond the set passes unasked, as MainDialogs promises.
    QList<int> askedBlocks;
    std::function<bool(int diskId, const QString& path, bool& dontAsk, QString& newPath)> onBlock;
    bool needDiskForBlock(QWidget*, int, quint16 diskId, quint16 numOfDisks, const QString& path, bool& dontAsk,
                          QString& newPath) override
    {
        if (numOfDisks < diskId) {
            newPath = path;
            dontAsk = true;
            return true;
        }
        askedBlocks << diskId;
        asked << QStringLiteral("block %1").arg(diskId);
        if (onBlock)
            return onBlock(diskId, path, dontAsk, newPath);
        newPath = path;
        dontAsk = false;
        return true;
    }
    QStringList askedFolders;   // the information and batch files' requests
    bool needDiskForInfoFile(QWidget*, int, const QString& folder, QString& newFolder) override
    {
        asked << QStringLiteral("information file");
        askedFolders << folder;
        newFolder = folder;
        return true;
    }
    bool needDiskForBatchFile(QWidget*, int, const QString& folder, QString& newFolder) override
    {
        asked << QStringLiteral("batch file");
        askedFolders << folder;
        newFolder = folder;
        return true;
    }
    // The checksum files' requests, and the folder each gets (empty: skip them).
    QStringList askedChecksumFolders;
    std::function<QString(const QString& folder)> onChecksums;
    bool needDiskForChecksumFiles(QWidget*, int, const QString& folder, QString& newFolder) override
    {
        asked << QStringLiteral("checksum files");
        askedChecksumFolders << folder;
        newFolder = onChecksums ? onChecksums(folder) : folder;
        return !newFolder.isEmpty();
    }

    // The add-to-favorites dialog: the folders asked for, and the titles answered in turn (an
    // empty one, or none left, cancels).
    QStringList favoriteFolders;
    QStringList favoriteTitles;
    bool askFavoriteTitle(QWidget*, const QString& folderPath, QString& title) override
    {
        favoriteFolders << folderPath;
        title = favoriteTitles.isEmpty() ? QString() : favoriteTitles.takeFirst();
        return !title.isEmpty();
    }

    // The file dialogs give fileAnswer (empty cancels); the filters asked with, with the save
    // dialog's suffix after "|".
    QString fileAnswer;
    QStringList fileFilters;
    QString openTextFile(QWidget*, const QString& filter) override
    {
        fileFilters << filter;
        return fileAnswer;
    }
    QString saveTextFile(QWidget*, const QString& filter, const QString& suffix) override
    {
        fileFilters << filter + QLatin1Char('|') + suffix;
        return fileAnswer;
    }
    // The input box's answer.
    QString inputAnswer;
    bool inputConfirmed = true;
    bool inputText(QWidget*, const QString&, const QString&, QString& text) override
    {
        text = inputAnswer;
        return inputConfirmed;
    }

    // Dialogs the window builds: runDialog works the dialog and gives its result; without it
    // the dialog is cancelled (0, QDialog::Rejected).
    int dialogsRun = 0;
    std::function<int(QDialog&)> runDialog;
    int execDialog(QDialog& dialog) override
    {
        ++dialogsRun;
        return runDialog ? runDialog(dialog) : 0;
    }
    // Links handed to the desktop, fully encoded.
    QStringList opened;
    void openUrl(const QUrl& url) override { opened << QString::fromLatin1(url.toEncoded()); }
};
