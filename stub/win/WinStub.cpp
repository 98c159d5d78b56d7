// talvostub-win64.exe: the stub's Win32 front end over TStubCore. Without a parameter it is
// the launcher at the head of a self-uniting first block; with the path of a first block it is
// the window that unites the set.
#include "FileLayer.h"
#include "SplitHlp.h"
#include "StubCore.h"
#include "StubPlatform.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

// Control ids. IDCANCEL is the next-disk dialog's Abort, so Esc presses it.
enum : int {
    // Ids run from 100 to 108, clear of the small system ids such as IDCANCEL (2), because both
    // kinds reach the same WM_COMMAND switch.
    idDestDir = 100,
    idBrowseTargetDir,
    idUnite,
    idExit,
    idProgress,
    idComment,
    idPath,
    idBrowse,
    idContinue,
};

const wchar_t* const kMainClass = L"TMainFormTalvoUnite";
const wchar_t* const kNeedDiskClass = L"TNeedDiskForm";

// Set first in wWinMain; g_font follows once the system metrics are read. Both must be in place
// before createCentred and control make windows.
HINSTANCE g_instance = nullptr;
HFONT g_font = nullptr;

std::wstring wide(const std::string& text) { return WideText(text); }

// The buffer has one place more than the reported length, for the terminating null. The second
// resize cuts it to the count really copied: a text of 4 characters gets 5 places and ends as 4.
std::wstring windowText(HWND window)
{
    std::wstring text(size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Multi-line edits want CR LF.
std::wstring withCrLf(const std::string& text)
{
    // A line feed gains a carriage return in front, so "a\nb" grows from 3 characters to 4;
    // without it the edit control would not break the line there.
    std::wstring result;
    for (wchar_t ch : wide(text)) {
        if (ch == L'\n')
            result += L'\r';
        result += ch;
    }
    return result;
}

// For a child window the menu argument carries the control id, which comes back in LOWORD(wParam)
// of the parent's WM_COMMAND. Labels and lines keep id 0. The font is sent to each control because
// a new one starts with the system font.
HWND control(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int left, int top, int width,
             int height, int id = 0, DWORD exStyle = 0)
{
    const HWND window = ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, left, top, width,
                                          height, parent, reinterpret_cast<HMENU>(intptr_t(id)), g_instance, nullptr);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
    return window;
}

// A top-level window of the given client size, centred on the screen.
HWND createCentred(const wchar_t* className, const std::wstring& caption, DWORD style, int width, int height,
                   HWND owner, void* self)
{
    // AdjustWindowRectEx grows the client rectangle outwards, so left and top can turn negative
    // and the outer size must be taken as a difference. The styles given there must match those
    // given to CreateWindowExW, or the client area comes out at another size.
    RECT frame { 0, 0, width, height };
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int outerWidth = frame.right - frame.left;
    const int outerHeight = frame.bottom - frame.top;
    // The work area leaves out the taskbar. With a work area from 0 to 1920 and an outer width of
    // 345, the left edge is (1920 - 345) / 2 = 787.
    RECT work {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The last argument hands self to WM_NCCREATE, where selfOf stores it. Callers therefore look
    // at their own m_window, not at this result, to see whether creation worked.
    return ::CreateWindowExW(WS_EX_DLGMODALFRAME, className, caption.c_str(), style,
                             work.left + (work.right - work.left - outerWidth) / 2,
                             work.top + (work.bottom - work.top - outerHeight) / 2, outerWidth, outerHeight, owner,
                             nullptr, g_instance, self);
}

// Ties a window to its object. The window must have been created with a T* as its creation
// parameter, and T needs an accessible m_window. A message that arrives before WM_NCCREATE finds
// no stored pointer and gives null, which is why both window procedures test the result.
template <typename T>
T* selfOf(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set here, inside CreateWindowExW, so that messages handled during the rest of the
        // creation already see the handle.
        self->m_window = window;
        return self;
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The stub's next-disk dialog: the request, where the block is expected, Browse, Continue and
// Abort. Modal to its owner.
class TNeedDiskForm {
public:
    // Filled by selfOf while the window is being created; still null afterwards when creation
    // failed.
    HWND m_window = nullptr;

    // True for Continue, with path what edPath shows then.
    bool run(HWND owner, const std::string& message, std::string& path)
    {
        createCentred(kNeedDiskClass, L"Insert next disk", WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, 339, 182, owner,
                      this);
        // Without a window the answer is the same as Abort, and path is left as it came.
        if (!m_window)
            return false;
        // Kept in a member because WM_CTLCOLORSTATIC must tell this label from the others.
        laMsg = control(m_window, L"STATIC", wide(message), SS_LEFT, 8, 8, 323, 32);
        control(m_window, L"STATIC", L"", SS_ETCHEDHORZ, 0, 48, 339, 2);
        control(m_window, L"STATIC", L"", SS_ETCHEDHORZ, 0, 138, 339, 2);
        control(m_window, L"STATIC", wide(StubText::LocationOfFile), SS_LEFT, 8, 59, 323, 14);
        // Read-only: the path changes through Browse, not by typing, but can still be selected and
        // copied.
        edPath = control(m_window, L"EDIT", wide(path), WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 8, 75, 323, 21,
                         idPath, WS_EX_CLIENTEDGE);
        control(m_window, L"BUTTON", wide(StubText::Browse), WS_TABSTOP | BS_PUSHBUTTON, 251, 104, 80, 23, idBrowse);
        control(m_window, L"BUTTON", wide(StubText::Continue), WS_TABSTOP | BS_PUSHBUTTON, 165, 150, 80, 23,
                idContinue);
        control(m_window, L"BUTTON", wide(StubText::Abort), WS_TABSTOP | BS_PUSHBUTTON, 251, 150, 80, 23, IDCANCEL);

        // Disabling the owner makes the dialog modal: the loop below dispatches messages for the
        // owner too, and an enabled owner would take clicks meanwhile.
        if (owner)
            ::EnableWindow(owner, FALSE);
        ::ShowWindow(m_window, SW_SHOW);
        ::SetFocus(edPath);
        MSG msg {};
        // m_done is tested before waiting, so the click that sets it during dispatch ends the loop
        // at once instead of after one more message. IsDialogMessageW turns Tab into focus moves
        // and Esc into IDCANCEL.
        while (!m_done && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!::IsDialogMessageW(m_window, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        // This loop has taken the quit message out of the queue, so it is posted again for the
        // loop of the main window. m_continue is still false then, and the caller sees an Abort.
        if (msg.message == WM_QUIT)
            ::PostQuitMessage(int(msg.wParam));
        // Read while the edit control still exists. path is written after Abort as well, so the
        // return value decides whether it counts.
        path = Utf8Text(windowText(edPath));
        // The owner is enabled before the dialog goes: a disabled window cannot be activated, and
        // the system would bring some other window to the front.
        if (owner)
            ::EnableWindow(owner, TRUE);
        ::DestroyWindow(m_window);
        if (owner)
            ::SetActiveWindow(owner);
        return m_continue;
    }

    // Static, as a window procedure has no object; selfOf finds the one that belongs to the
    // window. What no case handles goes on to DefWindowProcW.
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        TNeedDiskForm* self = selfOf<TNeedDiskForm>(window, message, lParam);
        if (self) {
            switch (message) {
            case WM_COMMAND:
                switch (LOWORD(wParam)) {
                case idContinue: self->close(true); return 0;
                case IDCANCEL: self->close(false); return 0;
                case idBrowse: self->btnBrowseClick(); return 0;
                }
                break;
            case WM_CLOSE:
                return 0;   // no caption-bar button; Abort or Esc ends the dialog
            case WM_ERASEBKGND: {
                // The message strip stands on the window's background colour.
                const HDC dc = reinterpret_cast<HDC>(wParam);
                RECT client {};
                ::GetClientRect(window, &client);
                // The strip is 48 high and ends where the first etched line stands. FillRect
                // leaves out the bottom edge, so the rest can start at 48 with neither gap nor
                // overlap.
                RECT strip { 0, 0, client.right, 48 };
                ::FillRect(dc, &strip, ::GetSysColorBrush(COLOR_WINDOW));
                RECT rest { 0, 48, client.right, client.bottom };
                ::FillRect(dc, &rest, ::GetSysColorBrush(COLOR_BTNFACE));
                // Nonzero says the background is done, so it is not erased again with the class
                // brush.
                return 1;
            }
            case WM_CTLCOLORSTATIC:
                // The read-only edit and the other labels send this message too; they fall through
                // to the default colours.
                if (reinterpret_cast<HWND>(lParam) == self->laMsg) {
                    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
                    // The text background and the returned brush must agree, or the letters would
                    // stand in boxes of another colour. A system colour brush is shared and is not
                    // deleted.
                    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
                }
                break;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

private:
    // Only records the answer. The window has to outlive this call, because run still reads edPath
    // before destroying it.
    void close(bool proceed)
    {
        m_continue = proceed;
        m_done = true;
    }

    void btnBrowseClick()
    {
        // An empty first character means that no file name is proposed; the dialog writes its
        // choice into the same buffer.
        wchar_t file[32768] {};
        OPENFILENAMEW dialog {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = m_window;
        // The list of name and pattern pairs ends with two nulls: the written one and the one that
        // closes the literal.
        dialog.lpstrFilter = L"All Files\0*.*\0";
        dialog.lpstrFile = file;
        dialog.nMaxFile = DWORD(std::size(file));
        // The folder must exist but the file itself is not required to. OFN_NOCHANGEDIR keeps the
        // process's current directory, which browsing could otherwise move.
        dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
        // Cancel leaves the path shown in the dialog as it was.
        if (!::GetOpenFileNameW(&dialog))
            return;
        ::SetWindowTextW(edPath, file);
        ::SetFocus(edPath);
    }

    HWND laMsg = nullptr;
    HWND edPath = nullptr;
    // Ends the loop in run. Neither flag is ever reset, so an object serves for one run.
    bool m_done = false;
    bool m_continue = false;
};

// The uniting window, and the front end the core asks its questions through.
class TMainFormTalvoUnite : public TStubUi {
public:
    HWND m_window = nullptr;

    // The core receives this object as its front end before any window exists. In the launcher
    // m_window stays null, and message boxes then simply have no owner.
    explicit TMainFormTalvoUnite(const TStubProgram& program) : m_core(program, *this) {}

    TStubCore& core() { return m_core; }

    bool create()
    {
        // The caption stays empty until ShowSetInfo puts in the one from the set's view.
        createCentred(kMainClass, L"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 339, 277, nullptr,
                      this);
        if (!m_window)
            return false;
        laParam1 = control(m_window, L"STATIC", wide(StubText::TotalOfBlocks), SS_LEFT, 8, 8, 150, 14);
        // SS_NOPREFIX shows an ampersand in a value as it is, instead of underlining the letter
        // after it.
        laTotal = control(m_window, L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, 160, 8, 171, 14);
        laParam2 = control(m_window, L"STATIC", wide(StubText::SizeOfOriginal), SS_LEFT, 8, 23, 150, 14);
        laSize = control(m_window, L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, 160, 23, 171, 14);
        laParam3 = control(m_window, L"STATIC", wide(StubText::ExtensionOfOriginal), SS_LEFT, 8, 38, 150, 14);
        laExt = control(m_window, L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, 160, 38, 171, 14);
        // Tab order follows creation: edDestDir, Browse, Unite, Exit, the bar, the memo. The
        // label stands just before the entry so that its accelerator moves there.
        // SS_NOTIFY: the label takes the pointer, so that its tooltip shows.
        laDestDir = control(m_window, L"STATIC", wide(StubText::DestinationDirectory), SS_LEFT | SS_NOTIFY, 8, 149,
                            323, 14);
        edDestDir = control(m_window, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 8, 165, 233, 21, idDestDir,
                            WS_EX_CLIENTEDGE);
        btnBrowseTargetDir = control(m_window, L"BUTTON", wide(StubText::Browse), WS_TABSTOP | BS_PUSHBUTTON, 251, 164,
                                     80, 23, idBrowseTargetDir);
        // The set's folder, where a relative destination is taken: shortened in its middle when
        // long, and never read for accelerators.
        laRelative = control(m_window, L"STATIC", wide(RelativeFolderNote(ShownFolder(m_core.SetFolder()))),
                             SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | SS_NOTIFY, 8, 189, 323, 14);
        btnUnite = control(m_window, L"BUTTON", wide(StubText::Unite), WS_TABSTOP | BS_PUSHBUTTON, 161, 246, 80, 23,
                           idUnite);
        btnExit = control(m_window, L"BUTTON", wide(StubText::Exit), WS_TABSTOP | BS_PUSHBUTTON, 251, 246, 80, 23,
                          idExit);
        control(m_window, L"STATIC", L"", SS_ETCHEDHORZ, 8, 211, 323, 2);
        ProgressBar1 = control(m_window, PROGRESS_CLASSW, L"", 0, 8, 223, 323, 13, idProgress);
        edComment = control(m_window, L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                            8, 58, 323, 84, idComment, WS_EX_CLIENTEDGE);
        ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
        // The tooltip is bound to window handles, so the three controls must exist by now.
        addTooltip(wide(RelativeFolderHint(m_core.SetFolder())), { laDestDir, edDestDir, laRelative });

        // Comes last because it fills the labels, the bar and the memo made above.
        ShowSetInfo();
        return true;
    }

    void show()
    {
        ::ShowWindow(m_window, SW_SHOWNORMAL);
        ::UpdateWindow(m_window);
        ::SetFocus(edDestDir);
    }

    int run()
    {
        MSG msg {};
        // Both 0 (the quit message) and -1 (an error) end the loop. IsDialogMessageW sees each
        // message first, so that Tab and the accelerators work in a window that is not a real
        // dialog.
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!::IsDialogMessageW(m_window, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        // The code given to PostQuitMessage; WM_DESTROY gives 0.
        return int(msg.wParam);
    }

    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        TMainFormTalvoUnite* self = selfOf<TMainFormTalvoUnite>(window, message, lParam);
        if (self) {
            switch (message) {
            case WM_COMMAND:
                switch (LOWORD(wParam)) {
                case idUnite: self->btnUniteClick(); return 0;
                // Destroying the window leads to WM_DESTROY, which posts the quit message that
                // ends run. The caption bar's close button gets there too, through the default
                // handling of WM_CLOSE.
                case idExit: ::DestroyWindow(window); return 0;
                case idBrowseTargetDir: self->btnBrowseTargetDirClick(); return 0;
                }
                break;
            case WM_ACTIVATE:
                // Focus comes back to the control that had it (the destination at first).
                if (LOWORD(wParam) != WA_INACTIVE && self->m_lastFocus) {
                    ::SetFocus(self->m_lastFocus);
                    // Returning here skips the default handling, which would put the focus on the
                    // window itself.
                    return 0;
                }
                // On deactivation the focus is still on the control in use, so this is the moment
                // to remember it.
                if (LOWORD(wParam) == WA_INACTIVE)
                    self->m_lastFocus = ::GetFocus();
                break;
            case WM_CTLCOLORSTATIC:
                // The read-only memo takes the window's colour, as the labels do.
                ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
            case WM_SETCURSOR:
                if (self->m_busy) {
                    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                    // TRUE stops further handling. Otherwise the default would set the class's
                    // arrow again at the next mouse move.
                    return TRUE;
                }
                break;
            case WM_DESTROY:
                ::PostQuitMessage(0);
                return 0;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // TStubUi
    bool askYesNo(const std::string& caption, const std::string& text) override
    {
        return ::MessageBoxW(m_window, wide(text).c_str(), wide(caption).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }

    void showMessage(TMessageIcon icon, const std::string& caption, const std::string& text) override
    {
        UINT type = MB_OK;
        switch (icon) {
        case TMessageIcon::Error: type |= MB_ICONERROR; break;
        case TMessageIcon::Warning: type |= MB_ICONWARNING; break;
        case TMessageIcon::Information: type |= MB_ICONINFORMATION; break;
        case TMessageIcon::None: break;
        }
        ::MessageBoxW(m_window, wide(text).c_str(), wide(caption).c_str(), type);
    }

    bool askNextDisk(const std::string& message, std::string& path) override
    {
        // A fresh form for each question, so its flags start out false.
        TNeedDiskForm form;
        return form.run(m_window, message, path);
    }

    void setProgress(int64_t position, int64_t maximum) override
    {
        // The bar takes 32-bit values; a set of very many blocks is scaled into them.
        int64_t scale = 1;
        // Position and maximum are divided by the same power of ten, so the bar keeps its
        // proportion. A maximum of 5,000,000,000 gives scale 10 and a range of 500,000,000;
        // position 2,500,000,000 then becomes 250,000,000. A maximum of 0 leaves the scale at 1.
        // UpdateWindow paints at once, without waiting for the message loop that a running unite
        // holds up.
        while (maximum / scale > INT32_MAX)
            scale *= 10;
        ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, LPARAM(maximum / scale));
        ::SendMessageW(ProgressBar1, PBM_SETPOS, WPARAM(position / scale), 0);
        ::UpdateWindow(ProgressBar1);
    }

    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override
    {
        return StubStartDetached(program, arguments);
    }

    void setBusy(bool busy) override
    {
        // The flag answers later WM_SETCURSOR messages, while SetCursor changes the pointer now,
        // before the mouse moves.
        m_busy = busy;
        ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    }

private:
    // The same text shown when the pointer rests on any of the controls.
    void addTooltip(const std::wstring& text, std::initializer_list<HWND> controls)
    {
        // Held in a member because the tool entries take a pointer to writable text, which data()
        // of this string supplies.
        m_tooltipText = text;
        m_tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, g_instance, nullptr);
        // A missing tooltip is no reason to fail: the window works without it.
        if (!m_tooltip)
            return;
        ::SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, 320);
        for (HWND control : controls) {
            TOOLINFOW tool {};
            // The older common controls library refuses a structure of the full current size; this
            // shorter size is accepted by old and new alike.
            tool.cbSize = TTTOOLINFOW_V1_SIZE;
            // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tooltip
            // watch that control's mouse messages itself, so no loop has to relay them.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = m_window;
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            tool.lpszText = m_tooltipText.data();
            ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }

    void ShowSetInfo()
    {
        // The set must be read before view() is asked for its figures.
        m_core.readSet();
        const TStubSetView& view = m_core.view();
        // A figure that is not known is greyed, with whatever text the view gives for it.
        auto place = [](HWND label, const std::string& text, bool known) {
            ::SetWindowTextW(label, wide(text).c_str());
            ::EnableWindow(label, known);
        };
        place(laTotal, view.Total, view.TotalKnown);
        place(laSize, view.Size, view.SizeKnown);
        place(laExt, view.Ext, view.ExtKnown);
        ::SetWindowTextW(edComment, withCrLf(view.Comment).c_str());
        ::EnableWindow(edComment, view.CommentKnown);
        // Replaces the 0 to 100 range given at creation by the set's own and puts the bar at its
        // start.
        setProgress(0, view.BarMaximum);
        ::SetWindowTextW(m_window, wide(view.Caption).c_str());
    }

    void btnUniteClick()
    {
        // Taken before the waiting messages run, so a keystroke among them no longer alters the
        // destination.
        const std::string destination = Utf8Text(windowText(edDestDir));
        // What waits (the button's own repaint) is done before the unite holds the thread.
        MSG msg {};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(int(msg.wParam));
                // PM_REMOVE took the quit message, so it is posted again for run. The loop must
                // stop here: the next look would fetch the same message again, without end.
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Nothing done (no destination, or a file the user keeps): the window stays for
        // another try.
        if (m_core.unite(destination) == TStubVerdict::NotStarted) {
            ::SetFocus(edDestDir);
            return;
        }
        ::DestroyWindow(m_window);
    }

    void btnBrowseTargetDirClick()
    {
        // Has to live until the folder dialog returns, because lParam points into this string.
        const std::wstring start = wide(StubBrowseStartFolder());
        BROWSEINFOW browse {};
        browse.hwndOwner = m_window;
        browse.lpszTitle = L"Please specify a directory";
        // The new dialog style needs COM on this thread in apartment mode, which wWinMain sets up
        // before the window is made.
        browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        // A lambda without captures converts to the plain function pointer wanted here, so the
        // start folder arrives through data. TRUE in the selection message says that data is a
        // path, not an item list. The selection can be set once the dialog reports itself
        // initialised.
        browse.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
            if (message == BFFM_INITIALIZED && data)
                ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
            return 0;
        };
        browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
        PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
        if (!chosen)
            return;
        // SHGetPathFromIDListW is not told the size of the buffer; it expects at least MAX_PATH
        // characters.
        wchar_t folder[MAX_PATH] {};
        // The result is kept rather than tested at once, so that the item list is freed on success
        // and on failure.
        const bool found = ::SHGetPathFromIDListW(chosen, folder);
        ::CoTaskMemFree(chosen);
        if (!found)
            return;
        ::SetWindowTextW(edDestDir, wide(AddBackslash(Utf8Text(folder))).c_str());
        ::SetFocus(edDestDir);
    }

    // Built while the handles declared below it are not yet set, and destroyed after them.
    TStubCore m_core;
    HWND laParam1 = nullptr;
    HWND laTotal = nullptr;
    HWND laParam2 = nullptr;
    HWND laSize = nullptr;
    HWND laParam3 = nullptr;
    HWND laExt = nullptr;
    HWND edComment = nullptr;
    HWND laDestDir = nullptr;
    HWND edDestDir = nullptr;
    HWND laRelative = nullptr;
    HWND btnBrowseTargetDir = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND btnUnite = nullptr;
    HWND btnExit = nullptr;
    // The control that had the focus when the window was last deactivated; null until then, so the
    // first activation takes the default way.
    HWND m_lastFocus = nullptr;
    HWND m_tooltip = nullptr;
    std::wstring m_tooltipText;
    bool m_busy = false;
};

// Needs g_instance, and must run before the first createCentred, which looks the classes up by
// name.
void registerClasses()
{
    WNDCLASSEXW form {};
    form.cbSize = sizeof form;
    form.lpfnWndProc = TMainFormTalvoUnite::proc;
    form.hInstance = g_instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be a system colour number plus one; the one added keeps colour 0 apart
    // from no brush at all.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    form.lpszClassName = kMainClass;
    ::RegisterClassExW(&form);
    // The dialog's class shares the rest, and differs in its procedure, its name and having no
    // icon.
    WNDCLASSEXW disk = form;
    disk.lpfnWndProc = TNeedDiskForm::proc;
    disk.hIcon = nullptr;
    disk.lpszClassName = kNeedDiskClass;
    ::RegisterClassExW(&disk);
}

std::string thousandsSeparator()
{
    wchar_t separator[8] {};
    // The count includes the closing null, so 0 means failure and leads to the comma. A locale
    // with an empty separator gives 1, and so an empty text.
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, int(std::size(separator))) > 0)
        return Utf8Text(separator);
    return ",";
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    g_instance = instance;
    TStubProgram program;
    int count = 0;
    // Gives null on failure; the loop tests for that and the program then runs without parameters.
    // Index 0 is the program itself and is skipped.
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    program.ImageFile = StubProgramPath(nullptr);
    program.FileName = program.ImageFile;
    for (int i = 1; arguments && i < count; ++i)
        program.Params.push_back(Utf8Text(arguments[i]));
    ::LocalFree(arguments);
    program.ThousandsSeparator = thousandsSeparator();

    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&controls);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    NONCLIENTMETRICSW metrics {};
    // The call goes by this size to know which form of the structure it fills, so it is set
    // beforehand.
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    // A negative height measures the characters without the line's inner leading: 8 * 96 / 72 =
    // 10.67, rounded to 11. The face and weight stay those of the system's message font.
    font.lfHeight = -11;   // 8 points at 96 dots per inch
    g_font = ::CreateFontIndirectW(&font);
    registerClasses();

    // This builds the core but no window, so the launcher question can be answered before anything
    // is created.
    TMainFormTalvoUnite form(program);
    if (form.core().isLauncher()) {
        // Never shown: the launcher asks, starts the checked copy and ends.
        form.core().runLauncher();
        return 0;
    }
    if (!form.create())
        return 1;
    form.show();
    const int result = form.run();
    ::CoUninitialize();
    return result;
}
