#pragma once

#include "links/LinkChoice.h"

#include <string>
#include <vector>

// The program's command line: which port link to use, whether to capture the wires, and the
// settings to start with.
struct Options {
    bool virtualBoard = false; // --virtual-board: a virtual demo board instead of the port
    LinkChoice link;           // --link LINK: the link to the board; the parallel port by default
    bool linkGiven = false;    // --link was given: it wins over a settings file's link
    std::string capturePath;   // --capture FILE.vcd: record the wires there; empty for none
    std::string settingsPath;  // --settings FILE: start with the file's settings; empty for none
    std::string pauseMs;       // --pause-ms X: the pause between clock edges; empty for 10 ms
};

// The link the options name: --virtual-board is --link virtual. A settings file's link applies
// where neither is given.
LinkChoice linkOf(const Options& options);

// What the program does with its command line: run with the options, or print the message
// and end with the exit status (0 for --help and --version, 2 for a command line it can't
// use). The message goes to standard output for status 0 and to standard error otherwise.
struct OptionsResult {
    bool run = false;
    Options options;
    int exitStatus = 0;
    std::string message;
};

// Reads the arguments that follow the program name.
OptionsResult parseOptions(const std::vector<std::string>& arguments);

// The usage text, ending in a newline.
std::string usageText();
