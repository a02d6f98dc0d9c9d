#pragma once

// What the benchmarks share: the seconds since a moment, two measurements taken in turn, the
// median and the worst of repeated measurements, the ADF4110 family's start words, and a
// stream that throws its text away. The port link that goes nowhere is bench/PacedNullLink.h,
// for the benchmarks that drive a port.

#include <algorithm>
#include <chrono>
#include <ostream>
#include <streambuf>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The two measurements of one of a run of pairs, in turn: the first one first in the even
// pairs, the second one first in the odd ones, so that a busy moment weighs on both alike.
template <typename First, typename Second>
void inTurn(int pair, First&& first, Second&& second)
{
    if (pair % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

struct Summary {
    double median;
    double worst; // the largest
};

inline Summary summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// The initialization, reference and N counter latches of the ADF4110 family's start values
// (750 MHz).
inline constexpr const char* initLatch = "010111111111100010010011";
inline constexpr const char* referenceLatch = "000000000000001100100000";
inline constexpr const char* nLatch = "001000111010100100100001";

// An output stream that takes every text and keeps none: a command's printing costs its
// formatting, and no terminal.
class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&nothing_) {}

private:
    class Nothing : public std::streambuf {
    protected:
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Nothing nothing_;
};

} // namespace bench
