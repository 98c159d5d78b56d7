#include "StubTerminal.h"

#include <algorithm>
#include <cerrno>

namespace {

// A text of the windows without its accelerator mark.
std::string plain(const char* text)
{
    std::string result;
    for (const char* p = text; *p; ++p) {
        if (*p == '&' && p[1] != '&')
            continue;
        result += *p;
    }
    return result;
}

} // namespace

TTerminalUi::TTerminalUi(FILE* in, FILE* out, FILE* err)
    : m_in(in)
    , m_out(out)
    , m_err(err)
{
}

bool TTerminalUi::readLine(std::string& line)
{
    std::fflush(m_out);
    line.clear();
    for (;;) {
        const int c = std::fgetc(m_in);
        if (c == EOF) {
            if (std::ferror(m_in) && errno == EINTR) {
                std::clearerr(m_in);
                continue;
            }
            if (line.empty()) {
                std::fputc('\n', m_out);
                return false;
            }
            return true;
        }
        if (c == '\n')
            break;
        line += char(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool TTerminalUi::askYesNo(const std::string& caption, const std::string& text)
{
    endProgressLine();
    std::fprintf(m_out, "%s\n", caption.c_str());
    for (;;) {
        std::fprintf(m_out, "%s [y/n] ", text.c_str());
        std::string answer;
        if (!readLine(answer))
            return false;
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes")
            return true;
        if (answer == "n" || answer == "N" || answer == "no" || answer == "No")
            return false;
    }
}

void TTerminalUi::showMessage(TMessageIcon icon, const std::string& caption, const std::string& text)
{
    endProgressLine();
    if (icon == TMessageIcon::Error) {
        std::fflush(m_out);
        std::fprintf(m_err, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(m_err);
    } else {
        std::fprintf(m_out, "%s\n", text.c_str());
    }
}

bool TTerminalUi::askNextDisk(const std::string& message, std::string& path)
{
    endProgressLine();
    std::fprintf(m_out, "%s\n%s %s\n", message.c_str(), plain(StubText::LocationOfFile).c_str(), path.c_str());
    std::fprintf(m_out, "Enter to read it from there, another path, or Ctrl-D to abort: ");
    std::string answer;
    if (!readLine(answer))
        return false;
    if (!answer.empty())
        path = answer;
    return true;
}

void TTerminalUi::setProgress(int64_t position, int64_t maximum)
{
    // The bar returns to 0 after the unite.
    if (position == 0 || maximum <= 0) {
        endProgressLine();
        return;
    }
    const int64_t blocks = (maximum + 99) / 100;
    // The block being read: position 100 is the end of the first one.
    const int64_t block = std::clamp<int64_t>((position + 99) / 100, 1, blocks);
    const std::string text = "Block " + std::to_string(block) + " of " + std::to_string(blocks) + ", "
        + std::to_string(position * 100 / maximum) + "%";
    if (text == m_progress)
        return;
    m_progress = text;
    std::fprintf(m_out, "\r%s", text.c_str());
    std::fflush(m_out);
}

void TTerminalUi::endProgressLine()
{
    if (m_progress.empty())
        return;
    std::fputc('\n', m_out);
    m_progress.clear();
}

bool TTerminalUi::startDetached(const std::string&, const std::vector<std::string>&)
{
    return false;
}

void TTerminalUi::say(const std::string& text)
{
    endProgressLine();
    std::fprintf(m_out, "%s\n", text.c_str());
}

bool TTerminalUi::ask(const std::string& text, std::string& line)
{
    endProgressLine();
    std::fputs(text.c_str(), m_out);
    return readLine(line);
}

int RunTerminal(TStubProgram program, TTerminalUi& ui)
{
    if (program.Params.empty()) {
        TStubCore launcher(program, ui);
        if (!launcher.askToProcess())
            return launcher.isPlainStub() ? 0 : 1;
        program.Params = { program.FileName };
    }
    TStubCore core(program, ui);
    core.readSet();
    const TStubSetView& view = core.view();
    if (view.Caption.empty())
        return 1;
    ui.say(view.Caption);
    ui.say(std::string(StubText::TotalOfBlocks) + " " + view.Total);
    ui.say(std::string(StubText::SizeOfOriginal) + " " + view.Size);
    ui.say(std::string(StubText::ExtensionOfOriginal) + " " + view.Ext);
    if (view.CommentKnown) {
        std::string comment = "Comment:\n  ";
        for (char c : view.Comment)
            comment += c == '\n' ? std::string("\n  ") : std::string(1, c);
        ui.say(comment);
    }
    // A blank answer asks again, as a blank destination leaves the window open.
    for (;;) {
        std::string destination;
        if (!ui.ask(plain(StubText::DestinationDirectory) + " ", destination))
            return 1;
        const TStubVerdict verdict = core.unite(destination);
        if (verdict != TStubVerdict::NotStarted)
            return verdict == TStubVerdict::Completed ? 0 : 1;
    }
}
