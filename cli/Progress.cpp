/*
 * Counts sent words and keeps one terminal line current by returning to its start, erasing it and
 * writing it anew. Each word is counted even while nothing shows, since the estimate divides the
 * elapsed time by that count. The drawn flag ties drawing to clearing: an erase is written only if
 * a line stands there, and finishing switches the display off for good.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

constexpr double showAfterSeconds = 1.0;
constexpr auto redrawEvery = std::chrono::milliseconds(100);

std::string duration(double seconds)
{
    // Minutes don't roll over into hours: 3725 seconds give "62:05".
    const long total = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

} // namespace

Progress::Progress(std::ostream& err, bool terminal, std::optional<std::size_t> total,
                   double expectedSeconds, std::function<Clock::time_point()> now)
    : err_(err),
      active_(terminal && expectedSeconds > showAfterSeconds),
      total_(total),
      now_(std::move(now)),
      start_(now_()),
      lastDrawn_(start_)
{
    // The count is as wide as the total; a run without end widens it as it grows.
    if (total_)
        countWidth_ = std::to_string(*total_).size();
}

Progress::~Progress()
{
    finish();
}

void Progress::wordSent(const std::string& frequency)
{
    ++done_;
    if (!active_)
        return;
    const Clock::time_point now = now_();
    const bool last = total_ && done_ == *total_;
    // The first word draws at once, though the start time counts as the last drawing; the last
    // word draws so that the count reaches the total.
    if (done_ > 1 && now - lastDrawn_ < redrawEvery && !last)
        return;
    lastDrawn_ = now;
    drawn_ = true;

    std::string line = padded(std::to_string(done_), countWidth_);
    if (total_)
        line += " of " + std::to_string(*total_);
    line += " words sent";
    if (!frequency.empty())
        line += ", " + padded(frequency, frequencyWidth_) + " MHz";
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The mean time per word so far, times the words left: 3 of 12 words after 6 seconds give 2 ×
    // 9, "0:18 left".
    if (total_)
        line += ", " +
                padded(duration(elapsed / static_cast<double>(done_) *
                                static_cast<double>(*total_ - done_)),
                       timeWidth_) +
                " left";
    else
        line += ", " + padded(duration(elapsed), timeWidth_) + " so far (Ctrl+C ends)";
    line_ = line;
    err_ << "\r\x1b[K" << line << std::flush;
}

// Right-aligned in a field as wide as the widest text it has held, so that the columns after
// it don't move as the numbers grow or shrink.
std::string Progress::padded(const std::string& text, std::size_t& width)
{
    width = std::max(width, text.size());
    return std::string(width - text.size(), ' ') + text;
}

void Progress::interject(const std::function<void()>& write)
{
    // Read before clear(), which resets the flag; otherwise the line would never come back.
    const bool wasDrawn = drawn_;
    clear();
    write();
    if (wasDrawn && active_) {
        err_ << line_ << std::flush;
        drawn_ = true;
    }
}

void Progress::clear()
{
    if (drawn_)
        err_ << "\r\x1b[K" << std::flush;
    drawn_ = false;
}

void Progress::finish()
{
    clear();
    active_ = false;
}
