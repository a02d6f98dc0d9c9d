#include "cli/Progress.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

constexpr double showAfterSeconds = 1.0;
constexpr auto redrawEvery = std::chrono::milliseconds(100);

std::string duration(double seconds)
{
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
    if (done_ > 1 && now - lastDrawn_ < redrawEvery && !last)
        return;
    lastDrawn_ = now;
    drawn_ = true;

    std::string line = std::to_string(done_);
    if (total_)
        line += " of " + std::to_string(*total_);
    line += " words sent";
    if (!frequency.empty())
        line += ", " + frequency + " MHz";
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (total_)
        line +=
            ", " +
            duration(elapsed / static_cast<double>(done_) * static_cast<double>(*total_ - done_)) +
            " left";
    else
        line += ", " + duration(elapsed) + " so far (Ctrl+C ends)";
    err_ << "\r\x1b[K" << line << std::flush;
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
