/*
 * Checks the wiring by setting the chip's MUXOUT output to known levels and comparing them with
 * what the link reads back. The check samples the input before it sends anything, then programs
 * high, low and lock detect in turn, reading after each and reporting each step to the callback.
 * It sends the caller's own setting last, then turns the collected reads into one finding. The
 * order matters, since the reads before the first send are the baseline that shows whether the
 * input ever moved.
 */
#include "cli/Verify.h"

#include "board/Wires.h"

#include <chrono>

namespace Verify {

namespace {

// What the input shows over a few reads: a divider output on MUXOUT toggles between them.
Seen look(Runner::Target& target)
{
    constexpr int reads = 16;
    Seen seen;
    for (int i = 0; i < reads; ++i) {
        // A read that gives no value counts as low, so a sample always ends with at least one of
        // the two flags set.
        const bool high = target.link.readMuxout(target.port).value_or(false);
        seen.high = seen.high || high;
        seen.low = seen.low || !high;
    }
    return seen;
}

} // namespace

std::string Seen::text() const
{
    // Toggling has to be tested first: it has both flags set, so the test for high would also
    // match it.
    if (toggling())
        return "toggling";
    if (high)
        return "high";
    if (low)
        return "low";
    return "nothing";
}

Finding diagnose(Seen before, Seen afterHigh, Seen afterLow, bool locked)
{
    Finding finding;
    finding.highPassed = afterHigh.onlyHigh();
    finding.lowPassed = afterLow.onlyLow();
    finding.lockPassed = locked;
    // Lock is judged only once both levels were followed; otherwise the meaning speaks of the
    // wires alone, even if lock detect read high.
    if (finding.highPassed && finding.lowPassed) {
        if (!locked)
            finding.meaning =
                "The wires are right (MUXOUT followed high and low), but the chip didn't lock: "
                "check the reference oscillator (its frequency and level on REFin), the VCO "
                "(its supply and its output into RFin) and the loop filter.";
        return finding;
    }
    // Kept means one steady level after both settings. Low before, then high and high, is kept but
    // not unchanged, so it falls through to the last branch; low all three times is unchanged.
    const bool kept = (afterHigh.onlyHigh() && afterLow.onlyHigh()) ||
                      (afterHigh.onlyLow() && afterLow.onlyLow());
    const bool neverChanged = kept && before.text() == afterHigh.text();
    if (neverChanged)
        finding.meaning = "The input never changed (it read " + afterHigh.text() +
                          " whatever MUXOUT was set to): check the MUXOUT wire from the chip to "
                          "the link, and that muxout= names the pin it is on. If they are right, "
                          "the chip takes no word at all: check the framing wire (d5).";
    else if (afterHigh.onlyLow() && afterLow.onlyHigh())
        finding.meaning = "The input read the opposite of each setting: it is inverted on the "
                          "way; put '!' before its pin in --link (muxout=!N, "
                          "parport:muxout=!PIN).";
    else if (afterHigh.toggling() || afterLow.toggling())
        finding.meaning = "MUXOUT followed neither setting, and toggled as a divider output "
                          "does: the chip takes words, but not the bits sent. Check the data "
                          "wire (d0) first, then the clock (strobe).";
    else
        finding.meaning = "MUXOUT followed neither setting (it read " + before.text() +
                          " before, then " + afterHigh.text() + " after high and " +
                          afterLow.text() +
                          " after low): the chip took one programming and kept it through the "
                          "next. Check the framing wire (d5, latch enable) first, then the "
                          "clock (strobe) and the data (d0).";
    return finding;
}

Settings::Resolved withMuxout(const Settings::Resolved& setting, Chips::Muxout value)
{
    // Works on a copy, so the caller's setting keeps its own MUXOUT choice and can be sent again
    // at the end.
    Settings::Resolved changed = setting;
    Chips::addChoice(changed.fields.registerFields, Chips::muxoutChoice(*setting.row, value));
    return changed;
}

std::optional<Finding> check(Runner::Target& target, const Settings::Resolved& setting,
                             int timeoutMs, const std::function<void(const Step&)>& stepDone)
{
    const Seen before = look(target);
    if (!Runner::send(target, withMuxout(setting, Chips::Muxout::High), false))
        return std::nullopt;
    const Seen afterHigh = look(target);
    stepDone({Step::Kind::High, afterHigh, {}, afterHigh.onlyHigh()});
    if (!Runner::send(target, withMuxout(setting, Chips::Muxout::Low), false))
        return std::nullopt;
    const Seen afterLow = look(target);
    stepDone({Step::Kind::Low, afterLow, {}, afterLow.onlyLow()});
    if (!Runner::send(target, withMuxout(setting, Chips::Muxout::DigitalLockDetect), false))
        return std::nullopt;
    // A timeout doesn't end the check: the step is reported as not passed, and the setting is
    // still sent again and diagnosed.
    const Runner::LockWait wait = Runner::waitForLock(target, std::chrono::milliseconds(timeoutMs));
    stepDone({Step::Kind::LockDetect, {}, wait, wait.locked});
    // The setting itself again, MUXOUT as it was given (or the chip's start).
    if (!Runner::send(target, setting, false))
        return std::nullopt;
    return diagnose(before, afterHigh, afterLow, wait.locked);
}

} // namespace Verify
