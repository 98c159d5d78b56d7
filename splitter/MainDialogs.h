// The main window's way to the user through modal boxes.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every modal box the main window shows goes through one object of this class, which the
// window owns. The default shows the real box; a test overrides it to record what was shown
// and to answer, without timers.
class MainDialogs {
public:
    virtual ~MainDialogs();

    // A message with an OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                             const QString& text);
};
