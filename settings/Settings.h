#pragma once

#include "board/DefaultPause.h"
#include "chips/SynthFields.h"
#include "convert/LptAddresses.h"
#include "links/LinkChoice.h"
#include "settings/SettingError.h"
#include "settings/SettingKeys.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Chips {
struct ChipRow;
}

// The settings of a set-up, shared by the window and the command line: the chip, every field
// of the chip's pages as the window's texts, the link to the board, the port and the pause
// between clock edges. Each
// setting has one name, the command line's option without its dashes and the settings file's
// key ("output", "pause-ms"). The texts go through the window's own conversions and plan, so
// the same settings give the same words in both front ends.
namespace Settings {

// One given setting: its text, and where it was given ("--output", or
// "setup.toml:4: key 'output'") for the messages.
struct Value {
    std::string text;
    std::string origin;
};

// The settings as given; a setting not given takes the chip's start value.
struct Setup {
    std::map<std::string, Value, std::less<>> values; // by key

    const Value* find(std::string_view key) const;
    void set(std::string_view key, Value value);
    // These settings with `over` laid on top: each setting `over` gives replaces this one's,
    // and when `over` gives an input of one direction of the plan, the inputs of the other
    // direction here are dropped, so that an option beside a settings file wins.
    Setup overriddenBy(const Setup& over) const;
};

// The settings made ready to use: every value converted and checked, the plan run.
struct Resolved {
    std::optional<std::string> chip;     // the chip's name; nothing when none was given
    const Chips::ChipRow* row = nullptr; // the chip's row of the chip table, with a chip
    SynthFields fields;                  // the window's texts after the plan (with a chip)
    bool fromDividers = false;           // the plan ran from R, B and A
    bool outputGiven = false;            // the output frequency was given (the window copies it on)
    LinkChoice link;                     // the link to the board; the parallel port by default
    std::int32_t port = lpt1Address;
    int pauseMs = defaultPauseMs;
    // Where the plan and the words make something other than what was asked (Chips::planNotes):
    // a frequency rounded, an output off the channel grid, a B raised. Empty without a chip.
    std::vector<std::string> notes;
};

// Converts and checks every setting and runs the plan: from the dividers when r, b or a is
// given, from the frequencies otherwise. Raises SettingError (Kind::Value) naming the
// setting's origin for a value that doesn't convert, isn't one of a list's items, or gives a
// counter that doesn't fit its field of the latch word, or a link's text that names no link
// (parseLinkChoice's message, which shows the forms); and (Kind::Usage) for inputs of both
// directions of the plan from one origin, or chip settings without a chip. The front ends read
// a link given on their command line first, as a usage error of the option.
Resolved resolve(const Setup& setup);

// The resolved set-up with another output frequency text, as a sweep or a hop puts it into
// the output field: the plan runs from the frequencies and the counters are checked. Raises
// SettingError (Kind::Value) as resolve does.
Resolved withOutput(const Resolved& base, const std::string& output);
// The same for a further output of a sweep or a hop, where only the output changes from step
// to step: `planned` is what withOutput (or this) gave for another output of the same set-up.
// Its reference divider, made from the reference and the channel spacing, stands as planned;
// B and A are planned and checked as withOutput does, with its messages.
Resolved withNextOutput(const Resolved& planned, const std::string& output);

// No chip makes an output of 0 MHz or below, though the plan would give counters for it: why
// such an output text is refused ("'0' MHz is no output a chip can make: ..."); nothing for a
// frequency above 0, and for a text that doesn't convert, which the conversion's own message
// refuses. resolve, withOutput and withNextOutput refuse with it.
std::optional<std::string> outputRefusal(const std::string& text);

// Every setting of a resolved set-up as the settings file holds it: the chip, each field the
// direction of the plan reads, the link, the port and the pause; a setup that resolves to the
// same.
Setup settingsOf(const Resolved& resolved);

// The port text of an address: "LPT1", "LPT2" or "0x3BC".
std::string portText(std::int32_t address);

} // namespace Settings
