#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// The one-line progress display of a long send, sweep or hop, on standard error: words sent
// of the total, the frequency, and the time left. It shows only on a terminal, and only for a
// run expected to last more than about a second; it is redrawn at most ten times a second and
// cleared when the run ends, so the terminal keeps only the run's own output.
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
    // Clears the line, for other output; the next word draws it again.
    void clear();
    // Clears the line for good.
    void finish();

private:
    std::ostream& err_;
    bool active_;
    std::optional<std::size_t> total_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    std::size_t done_ = 0;
    bool drawn_ = false;
};
