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

// The three lines "strobe=N,d0=N,d5=N" in any order, each number up to lastPin, '!' before the
// number or the name inverting the line. Raises LinkChoiceError (with how) for lines that
// aren't so.
LineMapping readLines(const std::string& text, const std::string& lines, unsigned lastPin,
                      const std::string& how);
// The three lines, as "strobe=17,d0=!27,d5=22" (equals "=", between ",") or in words.
std::string linesText(const LineMapping& lines, const char* equals, const char* between);

} // namespace LinkText
