// The one updating line a command-line run shows on a terminal: percent, bytes done of the
// total, speed, time left and the current block. Redrawn at most ten times a second, so it
// costs the work nothing; ended by a newline.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TProgressLine {
public:
    // total < 0: the total is not known (a split of standard input).
    TProgressLine(std::FILE* out, int64_t total);
    ~TProgressLine();

    void update(int64_t done, int64_t block, int64_t blocks);
    // Draws the last state and ends the line; nothing when nothing was drawn.
    void finish();
    // Ends a drawn line, so a message starts on a line of its own.
    void breakLine();

    // Whether a line of progress belongs on this stream: a terminal.
    static bool WantedOn(std::FILE* stream);

private:
    void draw(std::chrono::steady_clock::time_point now);

    std::FILE* m_out;
    int64_t m_total;
    int64_t m_done = 0;
    int64_t m_block = 0;
    int64_t m_blocks = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    bool m_drawn = false;
    bool m_open = false;     // a line is on the screen without its newline
    size_t m_width = 0;      // of the last line drawn, to blank what a shorter one leaves
};

// A byte count for people: "512 B", "1.4 MiB", "2.7 GiB".
std::string HumanBytes(int64_t bytes);
// A span of time as a clock shows it: "0:07", "12:34", "1:02:03".
std::string ClockText(int64_t seconds);
