/*
 * Carries out the stub's dialogs and its detached start with Qt's own modal and process calls, so
 * a caller of a dialog blocks until the user has answered. No state is kept between calls; the
 * functions are virtual, and a test subclass can answer in their place.
 */
#include "StubDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>

StubDialogs::~StubDialogs() = default;

bool StubDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // Esc or closing the box comes back as No, so only an explicit Yes counts.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void StubDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                              const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

int StubDialogs::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

QString StubDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(
        parent, title, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
        QFileDialog::ShowDirsOnly);
}

QString StubDialogs::chooseFile(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getOpenFileName(parent, QString(), startFolder,
                                        QStringLiteral("All Files (*)"));
}

bool StubDialogs::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}
