/*
 * Keeps one terminal line up to date by starting each redraw with a carriage return and holding
 * back the newline until the line is ended. update stores the latest counts and calls draw unless
 * the last drawing is too recent; finish draws once more, so counts held back that way still show.
 * m_open tells whether a newline is owed, which lets breakLine run repeatedly, as it does again in
 * the destructor.
 */
#include "ProgressLine.h"

#include "CliPlatform.h"

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);

} // namespace

std::string ClockText(int64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

std::string HumanBytes(int64_t bytes)
{
    static const char* const kUnits[] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB" };
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Fewer decimals as the value grows: 1536 bytes show as "1.50 KiB", 153600 as "150 KiB". The
    // unit is chosen before rounding, so 1048575 bytes show as "1024 KiB".
    if (unit == 0)
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    else
        std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value,
                      kUnits[unit]);
    return text;
}

TProgressLine::TProgressLine(std::FILE* out, int64_t total)
    : m_out(out)
    , m_total(total)
    , m_start(std::chrono::steady_clock::now())
{
}

TProgressLine::~TProgressLine()
{
    breakLine();
}

bool TProgressLine::WantedOn(std::FILE* stream)
{
    return IsTerminal(stream);
}

void TProgressLine::update(int64_t done, int64_t block, int64_t blocks)
{
    m_done = done;
    m_block = block;
    m_blocks = blocks;
    const auto now = std::chrono::steady_clock::now();
    if (m_drawn && now - m_lastDraw < kInterval)
        return;
    draw(now);
}

void TProgressLine::finish()
{
    if (!m_drawn)
        return;
    draw(std::chrono::steady_clock::now());
    breakLine();
}

void TProgressLine::breakLine()
{
    if (!m_open)
        return;
    PutText(m_out, "\n");
    std::fflush(m_out);
    m_open = false;
    // The next drawing starts on a fresh line with nothing to blank.
    m_width = 0;
}

void TProgressLine::draw(std::chrono::steady_clock::time_point now)
{
    m_drawn = true;
    m_lastDraw = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // The average since the start, not the speed of the moment. In the first 0.05 seconds it stays
    // 0, which stands for unknown: "--/s" is shown and no time left.
    const double speed = seconds > 0.05 ? static_cast<double>(m_done) / seconds : 0;
    std::string line;
    if (m_total >= 0) {
        const int percent = m_total > 0 ? static_cast<int>(m_done * 100 / m_total) : 100;
        char head[16];
        std::snprintf(head, sizeof head, "%3d%%", percent);
        line = head + std::string("  ") + HumanBytes(m_done) + " of " + HumanBytes(m_total);
    } else {
        line = HumanBytes(m_done);
    }
    line += "  " + (speed > 0 ? HumanBytes(static_cast<int64_t>(speed)) + "/s" : std::string("--/s"));
    if (m_total >= 0) {
        // With 50 of 200 bytes done in 10 seconds the speed is 5 bytes a second, so the other 150
        // give "0:30 left". Adding 0.5 rounds to the nearest second.
        if (speed > 0 && m_done < m_total)
            line += "  " + ClockText(static_cast<int64_t>(static_cast<double>(m_total - m_done) / speed + 0.5)) + " left";
        else if (m_done >= m_total)
            line += "  " + ClockText(static_cast<int64_t>(seconds + 0.5)) + " in all";
    }
    if (m_block > 0)
        line += "  block " + std::to_string(m_block) + (m_blocks > 0 ? " of " + std::to_string(m_blocks) : "");
    const size_t width = line.size();
    // After a line of 40 characters, one of 36 gets 4 spaces. The width kept is the 36 without
    // them, so padding does not pile up from one drawing to the next.
    if (width < m_width)
        line.append(m_width - width, ' ');
    m_width = width;
    PutText(m_out, "\r" + line);
    std::fflush(m_out);
    m_open = true;
}
