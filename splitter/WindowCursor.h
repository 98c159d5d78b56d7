// The application's override cursor for the main window's two reasons to change it: a run in
// progress (the busy cursor) and What's-this mode (the help cursor, which wins while both hold).
// Each reason is switched on and off by itself, in any order; the application's cursor stack
// holds at most one entry of ours, so ending a run never takes away the help cursor, and
// leaving What's-this mode never leaves the busy cursor behind.
#pragma once

class WindowCursor {
public:
    WindowCursor() = default;
    WindowCursor(const WindowCursor&) = delete;
    WindowCursor& operator=(const WindowCursor&) = delete;
    ~WindowCursor();

    void setBusy(bool on);
    void setHelp(bool on);
    bool busy() const { return m_busy; }
    bool help() const { return m_help; }

private:
    void apply();

    bool m_busy = false;
    bool m_help = false;
    bool m_pushed = false;
};
