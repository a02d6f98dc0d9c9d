#include "chips/ADF4110_1_2_3.h"

#include "board/PortIO.h"
#include "chips/LatchWord.h"

#include <cstdint>
#include <string>

namespace ADF4110_1_2_3 {

namespace {

constexpr int kWordWidth = 24;

// The prescaler item: "8" 00, "16" 01, "32" 10, "64" 11, compared whole. Any other text
// (no item chosen) gives 00, the field's all-zero setting, so the word keeps its length.
std::string prescalerBits(const SynthFields& f)
{
    const std::string& text = f.cboAdvPresRatio;
    if (text == "8")
        return "00";
    if (text == "16")
        return "01";
    if (text == "32")
        return "10";
    if (text == "64")
        return "11";
    return "00";
}

std::string currentSetting1Bits(const SynthFields& f)
{
    return PortIO::decToBin(f.cboBasicCPCurrent1, 2);
}

std::string currentSetting2Bits(const SynthFields& f)
{
    return PortIO::decToBin(f.cboBasicCPCurrent2, 2);
}

// Follows the mode list alone, also with fastlock off.
std::string fastlockModeBit(const SynthFields& f)
{
    return f.cboFastlockMode == "2" ? "1" : "0";
}

std::string fastlockEnableBit(const SynthFields& f)
{
    return f.chkBasicFastlock ? "1" : "0";
}

std::string lockDetectPrecisionBit()
{
    return "0";
}

// The items "3.0ns [0]", "1.5ns [1]", "6.0ns [2]", "3.0ns [3]" carry their setting in
// brackets, which is their index; no item (or an index outside the list) gives 00.
std::string antiBacklashBits(const SynthFields& f)
{
    const int index = f.cboBasicAntiBackSlash;
    return PortIO::intToBin(index >= 0 && index <= 3 ? index : 0, 1);
}

std::string referenceCounterBits(const SynthFields& f)
{
    return PortIO::intToBin(PortIO::safeStrToInt(f.edtAdvRefDivision), 13);
}

// 13 bits of B, then 6 bits of A. B below 3 (negative values too) is raised to 3, the
// smallest B the chips divide by; the rule looks at the whole value before it is cut.
std::string abCounterBits(const SynthFields& f)
{
    const std::int32_t a = PortIO::safeStrToInt(f.edAdvNumDivide);
    std::int32_t b = PortIO::safeStrToInt(f.edtAdvTotalDivide);
    if (b < 3)
        b = 3;
    return PortIO::intToBin(b, 12) + PortIO::intToBin(a, 5);
}

} // namespace

Latches buildADF4110Latches(const SynthFields& fields)
{
    const std::string ab = abCounterBits(fields);

    Latches latches;
    latches.initLatch = LatchWord::compose(
        {
            {"Prescaler", 2, prescalerBits(fields)},
            {"Power down 2", 1, "0"},
            {"Current setting 2", 3, currentSetting2Bits(fields)},
            {"Current setting 1", 3, currentSetting1Bits(fields)},
            {"Timer counter control", 4, "1111"},
            {"Fastlock mode", 1, fastlockModeBit(fields)},
            {"Fastlock enable", 1, fastlockEnableBit(fields)},
            {"CP threshold", 1, "0"},
            {"PD polarity", 1, "1"},
            {"Muxout control", 3, "001"},
            {"Power down 1", 1, "0"},
            {"Counter reset", 1, "0"},
            {"Control", 2, "11"},
        },
        kWordWidth);
    latches.referenceLatch = LatchWord::compose(
        {
            {"Reserved", 1, "0"},
            {"Delay", 1, "0"},
            {"Sync", 1, "0"},
            {"Lock detect precision", 1, lockDetectPrecisionBit()},
            {"Test mode bits", 2, "00"},
            {"Anti-backlash width", 2, antiBacklashBits(fields)},
            {"Reference counter R", 14, referenceCounterBits(fields)},
            {"Control", 2, "00"},
        },
        kWordWidth);
    latches.nLatch = LatchWord::compose(
        {
            {"Reserved", 2, "00"},
            {"CP gain", 1, "1"},
            {"B counter", 13, ab.substr(0, 13)},
            {"A counter", 6, ab.substr(13)},
            {"Control", 2, "01"},
        },
        kWordWidth);
    return latches;
}

} // namespace ADF4110_1_2_3
