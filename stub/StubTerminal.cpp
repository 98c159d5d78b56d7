/*
 * Holds the unite's dialogue as plain lines on three stdio streams. RunTerminal drives it: it
 * makes a TStubCore with the TTerminalUi to call back on, reads the set, prints its figures and
 * repeats the destination question until a unite starts. Each question ends in readLine, which
 * first lets waitForInput sleep on both the input and the stop descriptor. m_progress is shared
 * state: while it is not empty a progress line is open on the screen, so each method that prints
 * calls endProgressLine first. Texts from the set are made harmless to the screen by TerminalText,
 * with the UTF-8 decoding done in the helpers above it.
 */
#include "StubTerminal.h"

#include "StubPlatform.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace {

// The length of the UTF-8 sequence at text[at] and its code point; 0 when it is not one.
size_t decodeUtf8(const std::string& text, size_t at, char32_t& codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t minimum = 0;
    // The bytes 0xC0 and 0xC1 could begin only overlong forms of ASCII, and those above 0xF4 only
    // values past 0x10FFFF, so no branch takes them as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads length - 1 bytes after the lead without looking at
    // the size again.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds its low six bits: E2 80 AE starts with 0x02, becomes 0x80
        // and then 0x202E.
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, values past the end of Unicode and surrogates. E0 80 AF, for one,
    // decodes to 0x2F, which is below the three-byte minimum of 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Code points that steer a terminal or the order of the text rather than show a character.
bool isFormatControl(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

std::string hex(unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(size_t(digits), '0');
    // Filled from the right, so the number is padded with zeros; digits beyond the asked count are
    // dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[size_t(i)] = kDigits[value & 0xF];
    return text;
}

// A text of the windows without its accelerator mark.
std::string plain(const char* text)
{
    std::string result;
    for (const char* p = text; *p; ++p) {
        // Of a doubled mark the first is kept, as another follows it, and the second is skipped:
        // "A && B" becomes "A & B", and "&Yes" becomes "Yes". Looking at p[1] is within bounds
        // because *p is not the terminator.
        if (*p == '&' && p[1] != '&')
            continue;
        result += *p;
    }
    return result;
}

} // namespace

std::string TerminalText(const std::string& text, bool keepLineBreaks)
{
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (keepLineBreaks && (c == '\n' || c == '\t')) {
            shown += char(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            shown += "\\x" + hex(c, 2);
            ++i;
        } else if (c < 0x80) {
            shown += char(c);
            ++i;
        } else {
            char32_t codePoint = 0;
            const size_t length = decodeUtf8(text, i, codePoint);
            // Only the one bad byte is consumed, so decoding takes up again at the very next byte:
            // C3 41 is shown as "\xC3A", with the letter kept.
            if (length == 0) {
                shown += "\\x" + hex(c, 2);
                ++i;
            } else if (isFormatControl(codePoint)) {
                // Four digits are enough, since the highest code point isFormatControl accepts is
                // 0x2069.
                shown += "\\u" + hex(unsigned(codePoint), 4);
                i += length;
            } else {
                shown.append(text, i, length);
                i += length;
            }
        }
    }
    return shown;
}

TTerminalUi::TTerminalUi(FILE* in, FILE* out, FILE* err)
    : m_in(in)
    , m_out(out)
    , m_err(err)
{
    // Input is waited for beside the stop signal's descriptor: nothing may wait unseen in
    // the stream's buffer meanwhile.
    std::setvbuf(m_in, nullptr, _IONBF, 0);
}

// True means that a read may go ahead, false that a stop signal was caught. A closed input also
// wakes the poll, and the read after it then meets the end of the input.
bool TTerminalUi::waitForInput()
{
    const int stop = StubStopSignalDescriptor();
    for (;;) {
        if (StubStopSignal() != 0)
            return false;
        const int input = ::fileno(m_in);
        // Without both descriptors there is nothing to poll, so the caller's read itself does the
        // blocking.
        if (stop < 0 || input < 0)
            return true;
        pollfd waited[2] = { { input, POLLIN, 0 }, { stop, POLLIN, 0 } };
        // An interrupted poll goes round again, where the signal is looked at first; a signal
        // other than a stop just resumes the wait.
        if (::poll(waited, 2, -1) >= 0 || errno != EINTR)
            return StubStopSignal() == 0;
    }
}

bool TTerminalUi::readLine(std::string& line)
{
    // A prompt has no line break at its end, so it could stay in the output buffer while the user
    // is waited for.
    std::fflush(m_out);
    line.clear();
    for (;;) {
        if (!waitForInput()) {
            // Ends the prompt's line, so that the next output starts on a line of its own.
            std::fputc('\n', m_out);
            return false;
        }
        const int c = std::fgetc(m_in);
        if (c == EOF) {
            // An interrupted read is not the end of the input. The stream's error flag stays set
            // until cleared, and the loop then decides by the stop signal whether to read on.
            if (std::ferror(m_in) && errno == EINTR) {
                std::clearerr(m_in);
                continue;
            }
            // Text before the end of the input counts as a last line even without its line break;
            // only an end with nothing read gives false.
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
    // Input with CR LF line ends would otherwise leave a CR on the answer, and "y" would not
    // match.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Only the listed spellings count; anything else, an empty line too, repeats the question.
bool TTerminalUi::askYesNo(const std::string& caption, const std::string& text)
{
    endProgressLine();
    std::fprintf(m_out, "%s\n", TerminalText(caption).c_str());
    for (;;) {
        std::fprintf(m_out, "%s [y/n] ", TerminalText(text).c_str());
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
        // Both streams may lead to the same terminal: flushing out first keeps the failure message
        // after the text that came before it.
        std::fflush(m_out);
        std::fprintf(m_err, "%s: %s\n", TerminalText(caption).c_str(), TerminalText(text).c_str());
        std::fflush(m_err);
    } else {
        std::fprintf(m_out, "%s\n", TerminalText(text).c_str());
    }
}

bool TTerminalUi::askNextDisk(const std::string& message, std::string& path)
{
    endProgressLine();
    std::fprintf(m_out, "%s\n%s %s\n", TerminalText(message).c_str(), plain(StubText::LocationOfFile).c_str(),
                 TerminalText(path).c_str());
    std::fprintf(m_out, "Enter to read it from there, another path, or Ctrl-D to abort: ");
    std::string answer;
    if (!readLine(answer))
        return false;
    // path comes in as the proposed place and stays so on a bare Enter. The answer is stored as
    // typed; TerminalText shapes only what is shown.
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
    // Rounded up, as the last block may be partly filled: a maximum of 250 gives 3 blocks.
    // Position 100 is then still block 1, and 101 is block 2 at 40%.
    const int64_t blocks = (maximum + 99) / 100;
    // The block being read: position 100 is the end of the first one.
    const int64_t block = std::clamp<int64_t>((position + 99) / 100, 1, blocks);
    const std::string text = "Block " + std::to_string(block) + " of " + std::to_string(blocks) + ", "
        + std::to_string(position * 100 / maximum) + "%";
    // Many positions give the same text; the line is redrawn only when it changes.
    if (text == m_progress)
        return;
    m_progress = text;
    // The carriage return goes back to the start of the line, so the new text overwrites the old
    // one.
    std::fprintf(m_out, "\r%s", text.c_str());
    std::fflush(m_out);
}

void TTerminalUi::endProgressLine()
{
    if (m_progress.empty())
        return;
    // Moves off the open progress line. Clearing m_progress also makes the next setProgress draw
    // again, even if its text is the same.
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
        // When the launcher does not go on, the exit status is 0 for a plain stub and 1 otherwise.
        if (!launcher.askToProcess())
            return launcher.isPlainStub() ? 0 : 1;
        // From here on the program's own file is the parameter, and the code below needs no second
        // path for this case.
        program.Params = { program.FileName };
    }
    TStubCore core(program, ui);
    core.readSet();
    const TStubSetView& view = core.view();
    // An empty caption after readSet is taken as having no set to unite, so no destination is
    // asked for.
    if (view.Caption.empty())
        return 1;
    ui.say(TerminalText(view.Caption));
    ui.say(std::string(StubText::TotalOfBlocks) + " " + view.Total);
    ui.say(std::string(StubText::SizeOfOriginal) + " " + view.Size);
    ui.say(std::string(StubText::ExtensionOfOriginal) + " " + TerminalText(view.Ext));
    if (view.CommentKnown) {
        // Each line of the comment is indented by two spaces: "a" and "b" on two lines become "
        // a" and "  b" under the heading.
        std::string comment = "Comment:\n  ";
        for (char c : TerminalText(view.Comment, true))
            comment += c == '\n' ? std::string("\n  ") : std::string(1, c);
        ui.say(comment);
    }
    ui.say(TerminalText(RelativeFolderHint(core.SetFolder())));
    // A blank answer, or No to replacing a file, asks again, as the window stays open then.
    for (;;) {
        std::string destination;
        if (!ui.ask(plain(StubText::DestinationDirectory) + " ", destination))
            return 1;
        const TStubVerdict verdict = core.unite(destination);
        if (verdict != TStubVerdict::NotStarted)
            return verdict == TStubVerdict::Completed ? 0 : 1;
    }
}
