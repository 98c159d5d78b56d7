// Answers the stub's dialogs in tests and records what was shown and started.
#pragma once

#include "NextDisk.h"
#include "StubDialogs.h"

#include <QDialog>
#include <QFileInfo>
#include <functional>

struct ShownMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

class TestDialogs : public StubDialogs {
public:
    bool answerYes = false;
    QString folderAnswer;
    QString fileAnswer;
    bool startSucceeds = true;
    // Drives a next-disk dialog while it is open; without it the dialog is rejected.
    std::function<void(TNeedDiskForm&)> onNextDisk;

    QStringList questions;          // "caption|text"
    QList<ShownMessage> messages;
    QList<QStringList> started;     // program followed by its arguments
    int dialogsShown = 0;

    bool askYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        questions << caption + QLatin1Char('|') + text;
        return answerYes;
    }
    void showMessage(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) override
    {
        messages << ShownMessage { icon, caption, text };
    }
    int execDialog(QDialog& dialog) override
    {
        ++dialogsShown;
        dialog.show();
        if (auto* form = qobject_cast<TNeedDiskForm*>(&dialog); form && onNextDisk)
            onNextDisk(*form);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }
    QString chooseFolder(QWidget*, const QString&) override { return folderAnswer; }
    QString chooseFile(QWidget*, const QString&) override { return fileAnswer; }
    // A program given as an inherited descriptor is recorded as the file behind it.
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        const bool descriptor = program.startsWith(QStringLiteral("/proc/self/fd/"));
        started << (QStringList { descriptor ? QFileInfo(program).symLinkTarget() : program } + arguments);
        return startSucceeds;
    }
};
