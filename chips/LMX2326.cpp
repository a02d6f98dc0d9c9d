#include "chips/LMX2326.h"

#include "chips/LatchWord.h"
#include "chips/RegisterMap.h"
#include "convert/PortIO.h"

#include <cstdint>
#include <string>

namespace LMX2326 {

namespace {

// A run of ones filled from the right, one more for each threshold the count passes:
// over 32, over 16, over 8, over 4. Follows the count also with fastlock off.
std::string timeoutCounterBits2326(const SynthFields& f)
{
    const std::int32_t n = PortIO::safeStrToInt(f.fastlockCount);
    std::string bits;
    for (const std::int32_t threshold : {32, 16, 8, 4})
        bits += n > threshold ? '1' : '0';
    return bits;
}

// Off: 000. On: mode 1 001, 2 101, 3 011, 4 111. A mode outside 1 to 4 gives 000, the
// setting of fastlock off, rather than a mode nobody chose.
std::string fastlockModesBits2326(const SynthFields& f)
{
    if (!f.fastlock)
        return "000";
    switch (PortIO::safeStrToInt(f.fastlockMode)) {
    case 1:
        return "001";
    case 2:
        return "101";
    case 3:
        return "011";
    case 4:
        return "111";
    default:
        return "000";
    }
}

std::string foLdBits2326()
{
    return "001";
}

std::string rCounterBits2326(const SynthFields& f)
{
    return PortIO::intToBin(PortIO::safeStrToInt(f.rCounter), 13);
}

// 13 bits of B, then 5 bits of A. Only a B of 0 is replaced, by 3; 1, 2 and negative
// values are written as they are (cut to their low bits).
std::string abCounterBits2326(const SynthFields& f)
{
    const std::int32_t a = PortIO::safeStrToInt(f.aCounter);
    std::int32_t b = PortIO::safeStrToInt(f.bCounter);
    if (b == 0)
        b = 3;
    return PortIO::intToBin(b, 12) + PortIO::intToBin(a, 4);
}

std::string fastlockOnBit2326(const SynthFields& f)
{
    return f.fastlock ? "1" : "0";
}

} // namespace

Latches buildLMX2326Latches(const SynthFields& fields)
{
    using RegisterMap::controlBitsOf;
    using RegisterMap::Latch;
    const std::string ab = abCounterBits2326(fields);

    // The fields in the order of the register map (chips/RegisterMap), bit 20 first.
    Latches latches;
    latches.initLatch = LatchWord::compose(RegisterMap::lmx2326Initialization,
                                           {
                                               "0",                            // Test mode
                                               "0",                            // Power down mode
                                               "000",                          // Test modes
                                               timeoutCounterBits2326(fields), // Timeout counter
                                               fastlockModesBits2326(fields),  // Fastlock modes
                                               "0",                            // CP tri-state
                                               "1",            // Phase detector polarity
                                               foLdBits2326(), // Fo/LD
                                               "0",            // Power down
                                               "0",            // Counter reset
                                               controlBitsOf(Latch::Initialization),
                                           });
    latches.referenceLatch = LatchWord::compose(RegisterMap::lmx2326Reference,
                                                {
                                                    "0",                      // LD precision
                                                    "0000",                   // Test modes
                                                    rCounterBits2326(fields), // R counter
                                                    controlBitsOf(Latch::Reference),
                                                });
    latches.nLatch = LatchWord::compose(RegisterMap::lmx2326NCounter,
                                        {
                                            fastlockOnBit2326(fields), // Fastlock (GO bit)
                                            ab.substr(0, 13),          // B counter
                                            ab.substr(13),             // A counter
                                            controlBitsOf(Latch::NCounter),
                                        });
    return latches;
}

} // namespace LMX2326
