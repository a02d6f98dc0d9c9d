#include "board/DeadlinePacer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = DeadlinePacer::Clock;
using Micros = std::chrono::microseconds;

// A clock that moves only when the pacer sleeps (by the time asked plus an overshoot, or by
// part of it when a sleep returns early) or when the test lets time pass between pauses.
struct FakeTime {
    Clock::time_point now{};
    Micros overshoot{0};
    std::vector<Micros> lateWakeUps; // added to the overshoot of the first sleeps, in turn
    int earlyReturns = 0;            // the next sleeps that return after half the time asked
    std::vector<Micros> sleeps;

    DeadlinePacer pacer()
    {
        return DeadlinePacer([this] { return now; },
                             [this](Clock::duration d) {
                                 sleeps.push_back(std::chrono::duration_cast<Micros>(d));
                                 if (earlyReturns > 0) {
                                     --earlyReturns;
                                     now += d / 2;
                                 } else {
                                     const std::size_t n = sleeps.size() - 1;
                                     now += d + overshoot +
                                            (n < lateWakeUps.size() ? lateWakeUps[n] : 0us);
                                 }
                             });
    }
    Micros since(Clock::time_point start) const
    {
        return std::chrono::duration_cast<Micros>(now - start);
    }
};

struct PaceCase {
    const char* name;
    Micros overshoot;
    std::vector<Micros> gaps;    // time that passes before each 10 ms pause
    std::vector<Micros> wakeUps; // when each pause ends, from the start
};

class DeadlinePacerTest : public testing::TestWithParam<PaceCase> {};

TEST_P(DeadlinePacerTest, SleepsUntilTheDeadlines)
{
    const PaceCase& c = GetParam();
    FakeTime time;
    time.overshoot = c.overshoot;
    DeadlinePacer pacer = time.pacer();
    const Clock::time_point start = time.now;
    std::vector<Micros> wakeUps;
    for (Micros gap : c.gaps) {
        time.now += gap;
        pacer.pause(10);
        wakeUps.push_back(time.since(start));
    }
    EXPECT_EQ(wakeUps, c.wakeUps);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, DeadlinePacerTest,
    testing::Values(
        // Each sleep wakes 300 us late; the next deadline still lies 10 ms after the last
        // one, so the lateness doesn't add up.
        PaceCase{"OvershootDoesNotAccumulate",
                 300us,
                 {0us, 0us, 0us, 0us},
                 {10300us, 20300us, 30300us, 40300us}},
        // Port writes between pauses take time out of the next pause, not onto the total.
        PaceCase{"WorkBetweenPausesAbsorbed", 0us, {0us, 50us, 50us}, {10000us, 20000us, 30000us}},
        // A gap of more than half a pause since the last deadline restarts the chain.
        PaceCase{
            "LongGapRestarts", 0us, {0us, 0us, 5001us, 0us}, {10000us, 20000us, 35001us, 45001us}},
        // A gap of exactly half a pause still follows the chain: the pause lasts 5 ms.
        PaceCase{"HalfPauseGapFollowsChain", 0us, {0us, 5000us, 0us}, {10000us, 20000us, 30000us}},
        // A wake-up far too late (held up by the system) restarts half a pause from now
        // rather than leaving no pause between two port operations.
        PaceCase{"LateWakeUpRestarts", 12000us, {0us, 0us}, {22000us, 39000us}},
        // Late, and then work of more than half a pause: the next send, a new chain.
        PaceCase{"LateThenIdleStartsANewChain", 0us, {0us, 6000us}, {10000us, 26000us}}),
    caseName);

// One sleep of a run of ten 10 ms pauses wakes late: the chain makes up all of the lateness
// up to half a pause, and loses only what lies beyond it; no pause is shorter than half.
struct LateCase {
    const char* name;
    std::size_t latePause; // which of the ten sleeps wakes late (0-based)
    Micros late;
    Micros total; // when the tenth pause ends
};

class LateWakeUp : public testing::TestWithParam<LateCase> {};

TEST_P(LateWakeUp, CostsTheTotalOnlyWhatLiesBeyondHalfAPause)
{
    const LateCase& c = GetParam();
    FakeTime time;
    time.lateWakeUps.assign(c.latePause + 1, 0us);
    time.lateWakeUps[c.latePause] = c.late;
    DeadlinePacer pacer = time.pacer();
    Clock::time_point before = time.now;
    for (int i = 0; i < 10; ++i) {
        pacer.pause(10);
        EXPECT_GE(time.since(before), 5000us) << "pause " << i;
        before = time.now;
    }
    EXPECT_EQ(time.since({}), c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, LateWakeUp,
    testing::Values(LateCase{"OnTime", 0, 0us, 100000us},
                    LateCase{"LateByUnderHalfAPauseIsMadeUp", 3, 4900us, 100000us},
                    LateCase{"LateByExactlyHalfAPauseIsMadeUp", 3, 5000us, 100000us},
                    // The case of a busy machine: 5.1 ms late costs 0.1 ms, not 5.1 ms.
                    LateCase{"LateByJustOverHalfAPauseCostsTheExcess", 3, 5100us, 100100us},
                    LateCase{"LateByAWholePauseCostsHalfOfIt", 3, 10000us, 105000us},
                    LateCase{"LastPauseLateIsNotMadeUp", 9, 5100us, 105100us},
                    LateCase{"FirstPauseLateCostsTheExcess", 0, 7000us, 102000us}),
    caseName);

TEST(DeadlinePacer, SleepsAgainWhenWokenEarly)
{
    FakeTime time;
    time.earlyReturns = 2;
    DeadlinePacer pacer = time.pacer();
    pacer.pause(10);
    EXPECT_EQ(time.sleeps, (std::vector<Micros>{10000us, 5000us, 2500us}));
    EXPECT_EQ(time.since({}), 10000us);
}

TEST(DeadlinePacer, NoPauseForZeroLength)
{
    FakeTime time;
    DeadlinePacer pacer = time.pacer();
    pacer.pause(0);
    pacer.pause(-5);
    EXPECT_TRUE(time.sleeps.empty());
}

} // namespace
