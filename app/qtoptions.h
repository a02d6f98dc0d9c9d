#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Qt's own command-line options (-platform NAME, -display HOST:N, -style NAME, -reverse, ...),
// which QApplication takes out of the arguments when the window starts. The program's own
// parser, which runs before that, steps over them instead of calling them unknown.
//
// How many arguments Qt's option at arguments[at] takes (the option and its value, when it
// has one and one follows), or 0 when arguments[at] is not one of Qt's options.
std::size_t qtOptionLength(const std::vector<std::string>& arguments, std::size_t at);
