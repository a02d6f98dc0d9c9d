#pragma once

#include "links/LinkChoice.h"

#include <cstdint>
#include <string>
#include <vector>

// The pieces of a link's text that more than one kind uses, for the rows of the link table.
namespace LinkText {

// Raises LinkChoiceError "'TEXT' is not a link: PROBLEM. HOW" (how: "Write it as ...").
[[noreturn]] void refuse(const std::string& text, const std::string& problem,
                         const std::string& how);
// "Write it as FORM, for example EXAMPLE"; then the end of the sentence.
std::string writeItAs(const std::string& form, const std::string& example);

// The parts between the separators, empty ones included.
std::vector<std::string> split(const std::string& text, char separator);

// The three lines "strobe=N,d0=N,d5=N" and the optional input "muxout=N" in any order, each
// number up to lastPin and each line a different one, '!' before the number or the name
// inverting the line. Raises LinkChoiceError (with how) for lines that aren't so.
// The MUXOUT input goes to muxout, or stays none when the text gives none.
LineMapping readLines(const std::string& text, const std::string& lines, unsigned lastPin,
                      const std::string& how, std::optional<LinkLine>& muxout);
// One line as "d0=!27" (equals "=") or in words.
std::string lineText(const char* name, LinkLine line, const char* equals);
// The lines, as "strobe=17,d0=!27,d5=22,muxout=23" (equals "=", between ",") or in words.
std::string linesText(const LineMapping& lines, const std::optional<LinkLine>& muxout,
                      const char* equals, const char* between);

// The parts of a link that clocks the bits itself: hz=N (its clock, in Hz) and cs=! (the chip
// select, the framing, inverted), and with chip-select pins cs=PIN (the framing's pin, up to
// lastPin) or cs=!PIN; each once, in any order. The clock goes to clockHz, the chip select to
// lines.d5.
struct ClockParts {
    std::uint32_t defaultHz = 0;
    bool hasPins = false;
    unsigned defaultPin = 0;
    unsigned firstPin = 0;
    unsigned lastPin = 0;
};
// Reads the parts into spec, starting from the defaults. Raises LinkChoiceError (with how).
void readClockParts(const std::string& text, const std::vector<std::string>& parts,
                    LinkChoice& spec, const ClockParts& kind, const std::string& how);
// The parts that differ from the defaults: ":hz=4000000:cs=4:cs=!"; empty when none does.
std::string clockPartsText(const LinkChoice& spec, const ClockParts& kind);

} // namespace LinkText
