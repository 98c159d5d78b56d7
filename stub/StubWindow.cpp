/*
 * Shows the unite as FLTK windows: the main form, the next-disk dialog and message boxes. The main
 * form puts itself into TWindowUi's window pointer while it lives, and setProgress and setBusy
 * reach the bar and the cursor through it. The Unite button calls the core from inside its
 * callback, so the core's questions and progress come back on the same call stack, and dialogs run
 * event loops of their own there. Those loops also watch the stop signal. OpenWindowDisplay has to
 * succeed before a window is made, since it opens the display and sets the default sizes.
 */
#include "StubWindow.h"

#include "SplitHlp.h"
#include "StubPlatform.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

namespace {

// The design's font: 11 pixels, as "MS Sans Serif" 8 point on the screens it was made for.
constexpr Fl_Fontsize kFontSize = 11;

// A label whose "&" letter moves the input focus to its entry.
class TBuddyLabel : public Fl_Box {
public:
    TBuddyLabel(int x, int y, int w, int h)
        : Fl_Box(x, y, w, h)
    {
        align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        // Makes FLTK underline the letter after "&" and lets test_shortcut find it.
        set_flag(SHORTCUT_LABEL);
    }
    // Not owned; while it is null the label acts as an ordinary box.
    Fl_Widget* buddy = nullptr;
    int handle(int event) override
    {
        // active_r also looks at the parents, so the shortcut does nothing while the entry is
        // disabled, as it is during a unite.
        if (event == FL_SHORTCUT && buddy && buddy->active_r() && test_shortcut()) {
            buddy->take_focus();
            return 1;
        }
        return Fl_Box::handle(event);
    }
};

// text as a label shows it: FLTK takes "@" for the start of a symbol, "@@" for "@".
std::string labelText(const std::string& text)
{
    std::string shown;
    for (char c : text)
        shown += c == '@' ? std::string("@@") : std::string(1, c);
    return shown;
}

// The note naming the set's folder, that folder shortened in its middle until the note fits
// width pixels in the labels' font.
std::string fittedNote(const std::string& folder, int width)
{
    // fl_width measures in the current font, so the font has to be chosen before the loop.
    fl_font(FL_HELVETICA, kFontSize);
    std::string note = labelText(RelativeFolderNote(folder));
    // keep is the number of the folder's bytes still shown, split between its start and its end.
    // With 20 bytes and keep at 9, the head is the first 4 and the tail starts at 15, giving the
    // last 5. The loop stops after keep 2 even if the note is still too wide; the label it is made
    // for clips the rest.
    for (size_t keep = folder.size(); keep > 1 && fl_width(note.c_str()) > width; --keep) {
        const auto continuation = [&](size_t at) { return (static_cast<unsigned char>(folder[at]) & 0xC0) == 0x80; };
        size_t head = keep / 2;
        // A cut inside a UTF-8 character would leave broken bytes. The head moves back and the
        // tail forward to a character's first byte, so the text only gets shorter.
        while (head > 0 && continuation(head))
            --head;
        size_t tail = folder.size() - (keep - keep / 2);
        while (tail < folder.size() && continuation(tail))
            ++tail;
        note = labelText(RelativeFolderNote(folder.substr(0, head) + "\u2026" + folder.substr(tail)));
    }
    return note;
}

// FLTK keeps the text pointer without copying it, so text must outlive the box; passing texts go
// through copy_label instead. The new box joins the group opened by begin(), which deletes it
// later.
Fl_Box* label(int x, int y, int w, const char* text = nullptr)
{
    auto* box = new Fl_Box(x, y, w, 15, text);
    box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return box;
}

// Fl_Button itself treats "&" in its text as the shortcut mark, so no flag is set here. The text
// is kept as a pointer, as in label.
Fl_Button* button(int x, int y, const char* text)
{
    auto* b = new Fl_Button(x, y, 80, 23, text);
    b->labelsize(kFontSize);
    return b;
}

Fl_Box* bevel(int x, int y, int w, int h)
{
    auto* line = new Fl_Box(x, y, w, h);
    line->box(FL_THIN_DOWN_FRAME);
    return line;
}

// Uses the work area, which leaves out panels, and its origin: on one 1920 pixels wide starting at
// 0, a window of 339 is put at x 790.
void centre(Fl_Double_Window& window)
{
    int x = 0, y = 0, w = 0, h = 0;
    Fl::screen_work_area(x, y, w, h);
    window.position(x + (w - window.w()) / 2, y + (h - window.h()) / 2);
}

// Runs a window modally until it is hidden, or until a stop signal ends the unite it serves:
// the signal only cuts the wait short, so the loop looks at it now and then.
void runModal(Fl_Double_Window& window)
{
    // Modality has to be set before the window is shown. After a stop signal the window may still
    // be shown on return; the caller's form hides it when it is destroyed.
    window.set_modal();
    window.show();
    while (window.shown() && StubStopSignal() == 0)
        Fl::wait(0.25);
}

// The window closes by its close box; Escape does not close the uniting window.
void ignoreEscape(Fl_Widget* window, void*)
{
    // FLTK calls the same window callback for an unused Escape key and for the close box; only the
    // current event tells them apart.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    window->hide();
}

// The next-disk dialog: the message strip, the path (changed only through Browse), Browse,
// Continue and Abort (Escape and the close box abort too).
class TNeedDiskForm {
public:
    TNeedDiskForm(const std::string& message, const std::string& path)
        : m_message(message)
        , window(339, 182, StubText::NextDiskCaption)
    {
        window.begin();
        auto* strip = new Fl_Box(0, 0, 339, 48);
        strip->box(FL_FLAT_BOX);
        strip->color(FL_BACKGROUND2_COLOR);
        // The label holds a pointer into m_message, not into the constructor's parameter, which
        // may be gone while the dialog is open.
        laMsg = new Fl_Box(8, 0, 323, 48, m_message.c_str());
        laMsg->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        laMsg->labelsize(kFontSize);
        bevel(0, 48, 339, 2);
        bevel(0, 139, 339, 2);
        // Created in the tab order: the path, Browse, Continue, Abort.
        edPath = new Fl_Input(8, 75, 323, 21);
        edPath->readonly(1);
        edPath->textsize(kFontSize);
        edPath->value(path.c_str());
        btnBrowse = button(251, 104, StubText::Browse);
        btnContinue = button(165, 150, StubText::Continue);
        btnAbort = button(251, 150, StubText::Abort);
        auto* laBlockPath = new TBuddyLabel(8, 59, 240, 15);
        laBlockPath->label(StubText::LocationOfFile);
        laBlockPath->labelsize(kFontSize);
        laBlockPath->buddy = edPath;
        window.end();
        // Equal minimum and maximum sizes keep the window from being resized.
        window.size_range(339, 182, 339, 182);
        centre(window);

        // The callbacks hold this form's address, so the form must not be copied or moved while
        // its window lives.
        btnBrowse->callback([](Fl_Widget*, void* self) { static_cast<TNeedDiskForm*>(self)->btnBrowseClick(); }, this);
        btnContinue->callback([](Fl_Widget*, void* self) { static_cast<TNeedDiskForm*>(self)->close(true); }, this);
        btnAbort->callback([](Fl_Widget*, void* self) { static_cast<TNeedDiskForm*>(self)->close(false); }, this);
        window.callback([](Fl_Widget*, void* self) { static_cast<TNeedDiskForm*>(self)->close(false); }, this);
    }

    // m_continue starts false and only Continue sets it, so each other way out counts as Abort. A
    // stop signal overrides even a Continue already pressed.
    bool exec()
    {
        runModal(window);
        return m_continue && StubStopSignal() == 0;
    }
    std::string path() const { return edPath->value(); }

private:
    void btnBrowseClick()
    {
        Fl_File_Chooser chooser(ExtractFilePath(edPath->value()).c_str(), "*", Fl_File_Chooser::SINGLE, "Open");
        chooser.show();
        // show() returns at once, so the chooser is waited for here, with the same short wait as
        // in runModal to notice a stop signal.
        while (chooser.shown() && StubStopSignal() == 0)
            Fl::wait(0.25);
        if (StubStopSignal() != 0) {
            // Both windows are taken down, the chooser here and the dialog by close(false), so
            // that the waiting exec can return.
            chooser.hide();
            close(false);
            return;
        }
        // A cancelled chooser leaves the path as it was.
        if (chooser.count() < 1 || !chooser.value())
            return;
        edPath->value(chooser.value());
        edPath->take_focus();
    }
    void close(bool proceed)
    {
        // Hiding the window ends the loop in runModal, after which exec reads the flag.
        m_continue = proceed;
        window.hide();
    }

    // Declared before window, so it is built first and destroyed last: laMsg points at its
    // characters for as long as the window exists.
    std::string m_message;
    bool m_continue = false;

public:
    // The window owns the widgets below and deletes them in its destructor; the pointers must not
    // be deleted separately.
    Fl_Double_Window window;
    Fl_Box* laMsg;
    Fl_Input* edPath;
    Fl_Button* btnBrowse;
    Fl_Button* btnContinue;
    Fl_Button* btnAbort;
};

} // namespace

bool OpenWindowDisplay()
{
    // Opened here first because FLTK's own opening ends the program when there is no display,
    // while this way the caller gets false.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    fl_open_display(display);
    // Widgets take this size as their label size when they are constructed, so a later change
    // would not reach those already made.
    FL_NORMAL_SIZE = kFontSize;
    fl_message_hotspot(0);
    fl_close = "OK";
    return true;
}

bool TWindowUi::askYesNo(const std::string& caption, const std::string& text)
{
    fl_message_title(caption.c_str());
    // fl_choice gives the index of the button, so 1 is Yes; Escape gives 0 and counts as No. The
    // text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    return fl_choice("%s", "&No", "&Yes", nullptr, text.c_str()) == 1;
}

void TWindowUi::showMessage(TMessageIcon icon, const std::string& caption, const std::string& text)
{
    // A stop signal ended the unite and ends the program next: no one waits for a box.
    if (StubStopSignal() != 0)
        return;
    // The title holds for the next dialog only, so it is set before each one.
    fl_message_title(caption.c_str());
    if (icon == TMessageIcon::Error || icon == TMessageIcon::Warning)
        fl_alert("%s", text.c_str());
    else
        fl_message("%s", text.c_str());
}

bool TWindowUi::askNextDisk(const std::string& message, std::string& path)
{
    TNeedDiskForm form(message, path);
    if (!form.exec())
        return false;
    // Written only after Continue; on an abort the caller's path stays unchanged.
    path = form.path();
    return true;
}

void TWindowUi::setProgress(int64_t position, int64_t maximum)
{
    // There is no form before its constructor has registered it or after its destructor has begun.
    if (!window)
        return;
    window->ProgressBar1->maximum(float(maximum));
    window->ProgressBar1->value(float(position));
    // Drawn at once, without handling the user's input in the middle of the unite.
    Fl::flush();
}

bool TWindowUi::startDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    return StubStartDetached(program, arguments);
}

void TWindowUi::setBusy(bool busy)
{
    if (window && window->form()->shown()) {
        window->form()->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
        // The unite does not return to the event loop meanwhile, so the new cursor is sent at
        // once.
        Fl::flush();
    }
}

TMainFormTalvoUnite::TMainFormTalvoUnite(TStubCore& core, TWindowUi& ui)
    : m_core(core)
    , m_ui(ui)
    , m_window(std::make_unique<Fl_Double_Window>(339, 277))
    , m_comment(std::make_unique<Fl_Text_Buffer>())
{
    m_window->begin();
    // Created in the tab order: the destination, Browse, Unite, Exit, the comment.
    edDestDir = new Fl_Input(8, 165, 233, 21);
    edDestDir->textsize(kFontSize);
    btnBrowseTargetDir = button(251, 164, StubText::Browse);
    btnUnite = button(161, 246, StubText::Unite);
    btnExit = button(251, 246, StubText::Exit);
    edComment = new Fl_Text_Display(8, 58, 323, 84);
    edComment->buffer(m_comment.get());
    edComment->textsize(kFontSize);
    edComment->textfont(FL_HELVETICA);
    edComment->color(FL_BACKGROUND_COLOR);
    // Wraps at the width of the display, so long comment lines need no sideways scrolling; the
    // margin of 0 has no effect in this mode.
    edComment->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);

    laParam1 = label(8, 8, 160, StubText::TotalOfBlocks);
    laParam2 = label(8, 23, 160, StubText::SizeOfOriginal);
    laParam3 = label(8, 38, 160, StubText::ExtensionOfOriginal);
    laTotal = label(171, 8, 160);
    laSize = label(171, 23, 160);
    laExt = label(171, 38, 160);
    for (Fl_Box* value : { laTotal, laSize, laExt })
        value->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    auto* destLabel = new TBuddyLabel(8, 149, 323, 15);
    destLabel->label(StubText::DestinationDirectory);
    destLabel->buddy = edDestDir;
    laDestDir = destLabel;
    laRelative = label(8, 188, 323);
    laRelative->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    // Only a form that is not the launcher's names the set's folder. The strings made here are
    // temporaries, hence copy_label and copy_tooltip; 323 is the width of laRelative.
    if (!core.isLauncher()) {
        laRelative->copy_label(fittedNote(ShownFolder(core.SetFolder()), 323).c_str());
        const std::string hint = labelText(RelativeFolderHint(core.SetFolder()));
        for (Fl_Widget* control : { static_cast<Fl_Widget*>(laDestDir), static_cast<Fl_Widget*>(edDestDir),
                                    static_cast<Fl_Widget*>(laRelative) })
            control->copy_tooltip(hint.c_str());
    }
    for (Fl_Box* text : { laParam1, laParam2, laParam3, laTotal, laSize, laExt, laDestDir, laRelative })
        text->labelsize(kFontSize);

    Bevel1 = bevel(8, 211, 323, 2);
    ProgressBar1 = new Fl_Progress(8, 223, 323, 13);
    ProgressBar1->minimum(0);
    ProgressBar1->maximum(100);
    ProgressBar1->value(0);
    ProgressBar1->selection_color(FL_SELECTION_COLOR);
    m_window->end();
    // The class has to be set before the window is first shown, as it is handed to the window
    // manager then.
    m_window->xclass("talvostub");
    m_window->size_range(339, 277, 339, 277);
    centre(*m_window);

    btnUnite->callback([](Fl_Widget*, void* self) { static_cast<TMainFormTalvoUnite*>(self)->btnUniteClick(); }, this);
    btnExit->callback([](Fl_Widget*, void* self) { static_cast<TMainFormTalvoUnite*>(self)->btnExitClick(); }, this);
    btnBrowseTargetDir->callback(
        [](Fl_Widget*, void* self) { static_cast<TMainFormTalvoUnite*>(self)->btnBrowseTargetDirClick(); }, this);
    m_window->callback(ignoreEscape);

    // Registered once the widgets exist, since setProgress uses ProgressBar1 without a check of
    // its own.
    m_ui.window = this;
    showSetView();
}

TMainFormTalvoUnite::~TMainFormTalvoUnite()
{
    // Cleared first, so that no progress or cursor call can reach widgets that are being deleted.
    m_ui.window = nullptr;
    // The display keeps the buffer until the widgets are gone.
    m_window.reset();
}

void TMainFormTalvoUnite::showSetView()
{
    const TStubSetView& view = m_core.view();
    m_window->copy_label(view.Caption.c_str());
    // A value that is not known is still written but greyed out. Its text is escaped and copied,
    // so the label does not depend on the view afterwards.
    auto place = [](Fl_Box* box, const std::string& text, bool known) {
        box->copy_label(labelText(text).c_str());
        if (known)
            box->activate();
        else
            box->deactivate();
    };
    place(laTotal, view.Total, view.TotalKnown);
    place(laSize, view.Size, view.SizeKnown);
    place(laExt, view.Ext, view.ExtKnown);
    m_comment->text(view.Comment.c_str());
    if (view.CommentKnown)
        edComment->activate();
    else
        edComment->deactivate();
    // Only the starting scale: each setProgress call brings its own maximum.
    ProgressBar1->maximum(float(view.BarMaximum));
}

void TMainFormTalvoUnite::show()
{
    m_window->show();
    edDestDir->take_focus();
}

int TMainFormTalvoUnite::run()
{
    show();
    // Ends when the window is hidden, by Exit, the close box or a finished unite. Only a unite
    // that started changes m_status.
    while (m_window->shown())
        Fl::wait();
    return m_status;
}

void TMainFormTalvoUnite::btnExitClick()
{
    m_window->hide();
}

void TMainFormTalvoUnite::btnUniteClick()
{
    const std::string destination = edDestDir->value();
    // Each run unites once: the buttons do nothing more while it runs.
    const std::initializer_list<Fl_Widget*> controls = { btnUnite, btnExit, btnBrowseTargetDir, edDestDir };
    for (Fl_Widget* control : controls)
        control->deactivate();
    // Draws the greyed controls and handles waiting events before the long call, so clicks already
    // queued meet disabled buttons.
    Fl::check();
    const TStubVerdict verdict = m_core.unite(destination);
    if (verdict == TStubVerdict::NotStarted) {
        // Nothing was done (no destination, or a file the user keeps): another try is open.
        for (Fl_Widget* control : controls)
            control->activate();
        // The entry lost the focus when it was disabled, so it is given back for the next try.
        edDestDir->take_focus();
        return;
    }
    // Any verdict but Completed gives 1. Hiding the window lets run return this status.
    m_status = verdict == TStubVerdict::Completed ? 0 : 1;
    m_window->hide();
}

void TMainFormTalvoUnite::btnBrowseTargetDirClick()
{
    Fl_File_Chooser chooser(StubBrowseStartFolder().c_str(), "*", Fl_File_Chooser::DIRECTORY, StubText::BrowseTitle);
    chooser.show();
    while (chooser.shown())
        Fl::wait();
    // A cancelled chooser leaves the destination already typed as it is.
    if (chooser.count() < 1 || !chooser.value())
        return;
    edDestDir->value(AddBackslash(chooser.value()).c_str());
    edDestDir->take_focus();
}
