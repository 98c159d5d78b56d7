#include "RunProgress.h"

#include "ProgressLine.h"
#include "StringTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Less of a run than this tells no speed worth showing: the first buffers go to the cache.
constexpr double kLeastSecondsForSpeed = 1.0;

QString bytesText(int64_t bytes)
{
    return QString::fromStdString(HumanBytes(bytes));
}

} // namespace

void RunProgress::start(int64_t totalBytes, int64_t blocks)
{
    *this = {};
    m_total = std::max<int64_t>(totalBytes, 0);
    m_blocks = std::max<int64_t>(blocks, 0);
}

void RunProgress::setDone(int64_t doneBytes, double seconds)
{
    m_done = std::clamp<int64_t>(doneBytes, 0, m_total);
    m_seconds = std::max(seconds, 0.0);
}

void RunProgress::setBlock(int64_t block)
{
    m_block = block;
}

int RunProgress::percent() const
{
    if (m_total == 0)
        return 0;
    // In 128 bits the product cannot overflow for any size a file may have.
    return int(static_cast<__int128>(m_done) * 100 / m_total);
}

double RunProgress::speed() const
{
    if (m_seconds < kLeastSecondsForSpeed || m_done == 0)
        return 0;
    return double(m_done) / m_seconds;
}

int64_t RunProgress::secondsLeft() const
{
    if (m_done >= m_total && m_total > 0)
        return 0;
    const double rate = speed();
    if (rate <= 0)
        return -1;
    return int64_t(std::llround(double(m_total - m_done) / rate));
}

QString RunProgress::firstLine() const
{
    QString line = LoadStr(Str::ProgressBytes).arg(QString::number(percent()), bytesText(m_done), bytesText(m_total));
    if (m_block > 0 && m_blocks > 0)
        line += LoadStr(Str::ProgressBlock).arg(QString::number(std::min(m_block, m_blocks)), QString::number(m_blocks));
    return line;
}

QString RunProgress::secondLine() const
{
    // Once every byte is through, the run's own figures, however short it was.
    if (m_total > 0 && m_done >= m_total && m_seconds > 0)
        return LoadStr(Str::ProgressDone)
            .arg(bytesText(int64_t(double(m_done) / m_seconds)),
                 QString::fromStdString(ClockText(int64_t(std::llround(m_seconds)))));
    const int64_t left = secondsLeft();
    if (left < 0 || speed() <= 0)
        return LoadStr(Str::ProgressMeasuring);
    return LoadStr(Str::ProgressSpeed)
        .arg(bytesText(int64_t(speed())), QString::fromStdString(ClockText(left)));
}

QString RunProgress::title(const QString& title) const
{
    return LoadStr(Str::ProgressTitle).arg(QString::number(percent()), title);
}
