#pragma once

#include "links/LinkChoice.h"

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

} // namespace LinkText
