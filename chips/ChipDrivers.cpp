/*
 * Passes words to shiftLatch one by one; blanks cause no shift.
 */
#include "chips/ChipDrivers.h"

void TCUSYNTH::sendCustomRegisters(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (!word.empty())
            shiftLatch(word);
}
