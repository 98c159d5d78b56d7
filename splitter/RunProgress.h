// RunProgress: what the window shows of a running split, unite or verify beside its bar: the
// percent, the bytes done of the total, the speed, the time left and the block at work, and the
// percent in the title. The window feeds it the engine's figures and the time the run has
// worked; it keeps no clock of its own, so the same figures always give the same text.
#pragma once

#include <QString>

#include <cstdint>

class RunProgress {
public:
    // A run over totalBytes of the original in blocks blocks begins.
    void start(int64_t totalBytes, int64_t blocks);
    // doneBytes of the original are through after seconds of work.
    void setDone(int64_t doneBytes, double seconds);
    // The block at work, 1 for the first.
    void setBlock(int64_t block);

    int64_t total() const { return m_total; }
    int64_t done() const { return m_done; }
    // 0 to 100, rounded down: 100 only once every byte is through.
    int percent() const;
    // Bytes a second over the run so far; 0 until there is enough of the run to tell.
    double speed() const;
    // Seconds left at the speed so far, rounded; -1 while unknown.
    int64_t secondsLeft() const;

    // "42 % · 1.20 GiB of 2.80 GiB · block 3 of 7"
    QString firstLine() const;
    // "35.0 MiB/s · 0:45 left"; "measuring the speed…" while the speed is unknown; once every
    // byte is through, "35.0 MiB/s · done in 1:20".
    QString secondLine() const;
    // The window's title while the run goes: "42 % – title".
    QString title(const QString& title) const;

private:
    int64_t m_total = 0;
    int64_t m_blocks = 0;
    int64_t m_done = 0;
    int64_t m_block = 0;
    double m_seconds = 0;
};
