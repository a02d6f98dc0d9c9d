#pragma once

// The program (app/program) as the window tests build it, on a recording parallel port.

#include "app/program.h"
#include "support/RecordingLink.h"

#include <memory>

// The program's parts for a test: the parallel port a RecordingLink, whose address `made`
// takes each time the program builds one (and `count` counts, when given), and no sleep
// between the words.
inline DemoBoardProgram::Parts recordingParts(RecordingLink*& made, int* count = nullptr)
{
    DemoBoardProgram::Parts parts;
    made = nullptr;
    parts.systemLink = [&made, count] {
        auto link = std::make_unique<RecordingLink>();
        made = link.get();
        if (count)
            ++*count;
        return link;
    };
    parts.boardSleeper = [](int) {};
    return parts;
}
