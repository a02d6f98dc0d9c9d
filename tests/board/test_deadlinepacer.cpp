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
        // Wake-ups far too late (held up by the system) still leave half a pause between two
        // port operations rather than none.
        PaceCase{
            "LateWakeUpsKeepHalfAPause", 12000us, {0us, 0us, 0us}, {22000us, 39000us, 56000us}},
        // Late, and then work of more than half a pause: the next send, a new chain.
        PaceCase{"LateThenIdleStartsANewChain", 0us, {0us, 6000us}, {10000us, 26000us}}),
    caseName);

// One sleep of a run of ten 10 ms pauses wakes late: the chain keeps its deadlines, and the
// pauses after the late one, each at least half its length, catch up with it; only what the
// pauses left after it can't make up is lost.
struct LateCase {
    const char* name;
    std::size_t latePause; // which of the ten sleeps wakes late (0-based)
    Micros late;
    std::size_t backOnChain; // the first pause from which on every one ends on its deadline
    Micros total;            // when the tenth pause ends
};

class LateWakeUp : public testing::TestWithParam<LateCase> {};

TEST_P(LateWakeUp, IsMadeUpByThePausesAfterIt)
{
    const LateCase& c = GetParam();
    FakeTime time;
    time.lateWakeUps.assign(c.latePause + 1, 0us);
    time.lateWakeUps[c.latePause] = c.late;
    DeadlinePacer pacer = time.pacer();
    Clock::time_point before = time.now;
    for (std::size_t i = 0; i < 10; ++i) {
        pacer.pause(10);
        EXPECT_GE(time.since(before), 5000us) << "pause " << i;
        const Micros deadline(10000 * (i + 1));
        if (i >= c.backOnChain) {
            EXPECT_EQ(time.since({}), deadline) << "pause " << i;
        } else if (i >= c.latePause) {
            EXPECT_GT(time.since({}), deadline) << "pause " << i;
        }
        before = time.now;
    }
    EXPECT_EQ(time.since({}), c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, LateWakeUp,
    testing::Values(LateCase{"OnTime", 0, 0us, 0, 100000us},
                    LateCase{"LateByUnderHalfAPauseIsMadeUpAtOnce", 3, 4900us, 4, 100000us},
                    LateCase{"LateByExactlyHalfAPauseIsMadeUpAtOnce", 3, 5000us, 4, 100000us},
                    // The case of a busy machine: 5.1 ms late, made up by the next two pauses.
                    LateCase{"LateByJustOverHalfAPauseIsMadeUpByTwo", 3, 5100us, 5, 100000us},
                    LateCase{"LateByAWholePauseIsMadeUpByTwo", 3, 10000us, 5, 100000us},
                    // Half a pause is made up per pause: 25 ms takes five of them.
                    LateCase{"LateByTwoAndAHalfPausesIsMadeUpByFive", 2, 25000us, 7, 100000us},
                    LateCase{"FirstPauseLateIsMadeUp", 0, 7000us, 2, 100000us},
                    // Too few pauses left: the two after the late one make up 10 of its 20 ms.
                    LateCase{"LateNearTheEndIsMadeUpInPart", 7, 20000us, 10, 110000us},
                    LateCase{"LastPauseLateIsNotMadeUp", 9, 5100us, 10, 105100us}),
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
