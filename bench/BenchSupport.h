#pragma once

// What the benchmarks share: the seconds since a moment, two measurements taken in turn, the
// median and the worst of repeated measurements, the ADF4110 family's start words, a port link
// that goes nowhere but pauses as the real ones do, and a stream that throws its text away.

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Reads give 0 and writes go nowhere; the pauses are the pacer's, as on a real port.
class PacedNullLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int milliseconds) override { pacer_.pause(milliseconds); }

private:
    DeadlinePacer pacer_;
};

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
