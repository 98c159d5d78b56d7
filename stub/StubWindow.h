// The stub's windows on X11, with FLTK linked into the program: the uniting window, the
// next-disk dialog and the message boxes, over TStubCore.
#pragma once

#include "StubCore.h"

#include <memory>

class Fl_Box;
class Fl_Button;
class Fl_Double_Window;
class Fl_Input;
class Fl_Progress;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Widget;

// The front end of the windows: message boxes, the next-disk dialog, the uniting window's bar.
class TWindowUi : public TStubUi {
public:
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void showMessage(TMessageIcon icon, const std::string& caption, const std::string& text) override;
    bool askNextDisk(const std::string& message, std::string& path) override;
    void setProgress(int64_t position, int64_t maximum) override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    void setBusy(bool busy) override;

    // The window whose bar and cursor the unite moves; null in the launcher.
    class TMainFormTalvoUnite* window = nullptr;
};

// The uniting window: the set's figures and comment, the destination with Browse and the
// folder a relative one is taken in, the bar, Unite and Exit. Unite unites once and closes the
// window.
class TMainFormTalvoUnite {
public:
    TMainFormTalvoUnite(TStubCore& core, TWindowUi& ui);
    ~TMainFormTalvoUnite();

    void show();
    // Runs until the window closes; gives 0 when a unite brought the whole original back or
    // none was tried, else 1.
    int run();

    Fl_Box* laDestDir;
    Fl_Input* edDestDir;
    Fl_Box* laRelative;
    Fl_Button* btnBrowseTargetDir;
    Fl_Button* btnUnite;
    Fl_Button* btnExit;
    Fl_Box* Bevel1;
    Fl_Progress* ProgressBar1;
    Fl_Box* laParam1;
    Fl_Box* laTotal;
    Fl_Box* laParam2;
    Fl_Box* laSize;
    Fl_Box* laParam3;
    Fl_Box* laExt;
    Fl_Text_Display* edComment;

    Fl_Double_Window* form() const { return m_window.get(); }

private:
    void btnExitClick();
    void btnUniteClick();
    void btnBrowseTargetDirClick();
    void showSetView();

    TStubCore& m_core;
    TWindowUi& m_ui;
    std::unique_ptr<Fl_Double_Window> m_window;
    std::unique_ptr<Fl_Text_Buffer> m_comment;
    int m_status = 0;
};

// Opens the X display named by $DISPLAY for the windows; false when there is none.
bool OpenWindowDisplay();
