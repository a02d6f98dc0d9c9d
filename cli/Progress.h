#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// The one-line progress display of a long send, sweep or hop, on standard error: words sent
// of the total, the frequency, and the time left. It shows only on a terminal, and only for a
// run expected to last more than about a second; it is redrawn at most ten times a second and
// cleared when the run ends, so the terminal keeps only the run's own output. Anything else
// printed while it may be drawn goes through `interject`, which clears the line first and draws
// it again after. Its columns keep their place: the count is as wide as the total, and the
// frequency and the time as wide as the widest shown so far.
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // total: the words the run will send, nothing for a run without end (a hop until Ctrl+C).
    // expectedSeconds: how long the run should take (infinite without end).
    Progress(std::ostream& err, bool terminal, std::optional<std::size_t> total,
             double expectedSeconds, std::function<Clock::time_point()> now = Clock::now);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool shown() const { return active_; }
    // One more word has been sent; `frequency` is its output frequency text ("" for custom words).
    void wordSent(const std::string& frequency);
    // Makes the frequency column at least as wide as this frequency text (the widest of a sweep
    // or a hop), so that it doesn't widen in the middle of the run.
    void reserveFrequency(const std::string& frequency)
    {
        frequencyWidth_ = std::max(frequencyWidth_, frequency.size());
    }
    // Clears the line, for other output; the next word draws it again.
    void clear();
    // Clears the line, runs `write` (which prints whole lines), and draws the line again.
    void interject(const std::function<void()>& write);
    // Clears the line for good.
    void finish();

private:
    static std::string padded(const std::string& text, std::size_t& width);

    std::ostream& err_;
    bool active_;
    std::optional<std::size_t> total_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    std::size_t done_ = 0;
    bool drawn_ = false;
    std::string line_; // the line last drawn
    std::size_t countWidth_ = 1;
    std::size_t frequencyWidth_ = 0;
    std::size_t timeWidth_ = 5; // "59:59"
};
