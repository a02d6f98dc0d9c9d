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

// Why the window could not open on any display, or "" when it may. The window needs an X11
// display (DISPLAY, or Qt's -display option) or a Wayland one (WAYLAND_DISPLAY) unless Qt is
// told to use another platform (-platform NAME or QT_QPA_PLATFORM, such as offscreen); without
// one, Qt would end the program with an abort. `environment` gives a variable's value, or
// nullptr when it is not set.
std::string noDisplayReason(const std::vector<std::string>& arguments,
                            const char* (*environment)(const char* name));
