#include "chips/ADF4110_1_2_3.h"

#include "chips/LatchWord.h"
#include "chips/RegisterMap.h"
#include "convert/PortIO.h"

#include <cstdint>
#include <string>

namespace ADF4110_1_2_3 {

namespace {

// The prescaler item: "8" 00, "16" 01, "32" 10, "64" 11, compared whole. Any other text
// (no item chosen) gives 00, the field's all-zero setting, so the word keeps its length.
std::string prescalerBits(const SynthFields& f)
{
    const std::string& text = f.prescaler;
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
    return PortIO::decToBin(f.currentSetting1, 2);
}

std::string currentSetting2Bits(const SynthFields& f)
{
    return PortIO::decToBin(f.currentSetting2, 2);
}

// Follows the mode list alone, also with fastlock off.
std::string fastlockModeBit(const SynthFields& f)
{
    return f.fastlockMode == "2" ? "1" : "0";
}

std::string fastlockEnableBit(const SynthFields& f)
{
    return f.fastlock ? "1" : "0";
}

std::string lockDetectPrecisionBit()
{
    return "0";
}

// The items "3.0ns [0]", "1.5ns [1]", "6.0ns [2]", "3.0ns [3]" carry their setting in
// brackets, which is their index; no item (or an index outside the list) gives 00.
std::string antiBacklashBits(const SynthFields& f)
{
    const int index = f.antiBacklash;
    return PortIO::intToBin(index >= 0 && index <= 3 ? index : 0, 1);
}

std::string referenceCounterBits(const SynthFields& f)
{
    return PortIO::intToBin(PortIO::safeStrToInt(f.rCounter), 13);
}

// 13 bits of B, then 6 bits of A. B below 3 (negative values too) is raised to 3, the
// smallest B the chips divide by; the rule looks at the whole value before it is cut.
std::string abCounterBits(const SynthFields& f)
{
    const std::int32_t a = PortIO::safeStrToInt(f.aCounter);
    std::int32_t b = PortIO::safeStrToInt(f.bCounter);
    if (b < 3)
        b = 3;
    return PortIO::intToBin(b, 12) + PortIO::intToBin(a, 5);
}

} // namespace

Latches buildADF4110Latches(const SynthFields& fields)
{
    using RegisterMap::controlBitsOf;
    using RegisterMap::Latch;
    const std::string ab = abCounterBits(fields);

    // The fields in the order of the register map (chips/RegisterMap), bit 23 first.
    Latches latches;
    latches.initLatch = LatchWord::compose(RegisterMap::adf4110Initialization,
                                           {
                                               prescalerBits(fields),       // Prescaler
                                               "0",                         // Power down 2
                                               currentSetting2Bits(fields), // Current setting 2
                                               currentSetting1Bits(fields), // Current setting 1
                                               "1111",                      // Timer counter control
                                               fastlockModeBit(fields),     // Fastlock mode
                                               fastlockEnableBit(fields),   // Fastlock enable
                                               "0",                         // CP three-state
                                               "1",                         // PD polarity
                                               "001",                       // Muxout control
                                               "0",                         // Power down 1
                                               "0",                         // Counter reset
                                               controlBitsOf(Latch::Initialization),
                                           });
    latches.referenceLatch =
        LatchWord::compose(RegisterMap::adf4110Reference,
                           {
                               "0",                          // Reserved
                               "0",                          // Delay
                               "0",                          // Sync
                               lockDetectPrecisionBit(),     // Lock detect precision
                               "00",                         // Test mode bits
                               antiBacklashBits(fields),     // Anti-backlash width
                               referenceCounterBits(fields), // R counter
                               controlBitsOf(Latch::Reference),
                           });
    latches.nLatch = LatchWord::compose(RegisterMap::adf4110NCounter,
                                        {
                                            "00",             // Reserved
                                            "1",              // CP gain
                                            ab.substr(0, 13), // B counter
                                            ab.substr(13),    // A counter
                                            controlBitsOf(Latch::NCounter),
                                        });
    return latches;
}

} // namespace ADF4110_1_2_3
