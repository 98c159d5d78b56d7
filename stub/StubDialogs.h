// The stub's way to the user and the desktop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Every modal dialog the stub shows, and the start of its uniting copy, go through one object
// of this class, which the main window owns. The default shows the real dialogs and starts the
// real program; a test overrides what it wants to answer or record, without timers.
class StubDialogs {
public:
    virtual ~StubDialogs();

    // A question with the buttons Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& caption, const QString& text);
    // A message with an OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                             const QString& text);
    // Runs a dialog modally and returns its result code (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog& dialog);
    // The folder the user picked, or an empty text when the browser was cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title);
    // The file the user picked, or an empty text when the dialog was cancelled.
    virtual QString chooseFile(QWidget* parent, const QString& startFolder);
    // Starts program with the arguments, without a shell and without waiting for it.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
};
