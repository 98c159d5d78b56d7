// The stub in a terminal: the same roles as the windows, as questions and lines of text.
#pragma once

#include "StubCore.h"

#include <cstdio>

// text as a terminal may show it: control characters (escape sequences among them), C1
// controls, bidirectional overrides and bytes that are not UTF-8 are written as "\x1B" or
// "\u202E", so that a set's texts cannot move the cursor, clear the screen or fake a prompt.
// Printable UTF-8 stays as it is; so do line breaks and tabs when keepLineBreaks is set.
std::string TerminalText(const std::string& text, bool keepLineBreaks = false);

// Reads answers from in and writes to out (messages of failure to err). Each question reads
// one line; the end of the input answers No, aborts a next-disk request and ends the prompt
// for the destination, and so does a stop signal caught during a unite (StubPlatform.h). The
// texts of questions and messages are shown through TerminalText. in is read unbuffered.
class TTerminalUi : public TStubUi {
public:
    TTerminalUi(FILE* in, FILE* out, FILE* err);

    bool askYesNo(const std::string& caption, const std::string& text) override;
    void showMessage(TMessageIcon icon, const std::string& caption, const std::string& text) override;
    bool askNextDisk(const std::string& message, std::string& path) override;
    void setProgress(int64_t position, int64_t maximum) override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override;

    // Writes text and a line break, as it is: a text from the set goes through TerminalText.
    void say(const std::string& text);
    // Writes text and reads one line of input without its line break; false at the end of
    // the input or on a stop signal.
    bool ask(const std::string& text, std::string& line);

private:
    bool readLine(std::string& line);
    bool waitForInput();
    void endProgressLine();

    FILE* m_in;
    FILE* m_out;
    FILE* m_err;
    std::string m_progress;
};

// Runs the stub in the terminal. Without a parameter (the program itself is the first block)
// it asks the launcher's question and then unites from the program's own file; no copy is
// made. Prints the set's figures and comment, asks for the destination folder (saying where a
// relative one is taken), unites and tells the verdict. Gives 0 only when the whole original
// came back.
int RunTerminal(TStubProgram program, TTerminalUi& ui);
