// The wire decoder against the real shift procedure: whatever ShiftDriver::shiftLatch puts on
// a port must come back as exactly the words sent, in order.

#include "board/ShiftDriver.h"
#include "board/WireDecoder.h"
#include "support/CaseName.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t base = 0x378;

struct RoundTripCase {
    const char* name;
    std::uint8_t dataRegisterReads; // what the data register reads before each word
    std::vector<std::string> words;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesExactlyTheWordsSent)
{
    const RoundTripCase& c = GetParam();
    RecordingLink link;
    link.readValue = c.dataRegisterReads;
    ShiftDriver driver(link, base);
    for (const std::string& word : c.words)
        driver.shiftLatch(word);

    EXPECT_EQ(decodeWords(link.events(), base), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundTrip,
    testing::Values(
        RoundTripCase{"OneBitOne", 0x00, {"1"}}, RoundTripCase{"OneBitZero", 0x00, {"0"}},
        // The opening write keeps a high data bit: it must not count as a bit.
        RoundTripCase{"DataBitKeptHighAcrossOpening", 0x01, {"0", "01", "10"}},
        RoundTripCase{"OtherPortBitsDontLeak", 0xA5, {"0", "1", "0000"}},
        RoundTripCase{"EmptyWordIsAnEmptyFrame", 0x01, {""}},
        RoundTripCase{
            "AdfLatches",
            0x00,
            {"010111111111100010010011", "000000000000011111010000", "001000000000001100000001"}},
        RoundTripCase{"LmxLatches",
                      0x01,
                      {"000001111001010010011", "000000000011111010000", "100000000000110000001"}},
        RoundTripCase{"FortyBitsAlternating", 0x00, {"1010101010101010101010101010101010101010"}},
        RoundTripCase{
            "FortyOnesThenFortyZeros", 0x01, {std::string(40, '1'), std::string(40, '0')}},
        RoundTripCase{"LengthsMixedInOrder", 0x00, {"1", "011", "110010", "0", "11111111"}}),
    caseName);

TEST(RoundTripRandom, EveryLengthFromOneToFortyBits)
{
    std::mt19937 random(20240607u);
    RecordingLink link;
    ShiftDriver driver(link, base);
    std::vector<std::string> sent;
    for (int round = 0; round < 5; ++round) {
        for (int length = 1; length <= 40; ++length) {
            std::string word;
            for (int i = 0; i < length; ++i)
                word.push_back(random() % 2 ? '1' : '0');
            // Whatever the port reads at the start of a word (the last word's last bit on a
            // real board, anything at power-up), the word must arrive intact.
            link.readValue = static_cast<std::uint8_t>(random() % 256);
            driver.shiftLatch(word);
            sent.push_back(word);
        }
    }

    EXPECT_EQ(decodeWords(link.events(), base), sent);
}

TEST(WireDecoder, IgnoresWritesToAnotherPort)
{
    RecordingLink link;
    ShiftDriver(link, 0x278).shiftLatch("101");

    EXPECT_TRUE(decodeWords(link.events(), base).empty());
}

// At the ends of the 32-bit range a port's status and control registers may not exist:
// the wrapped addresses are someone else's, and the arithmetic overflows nothing.
TEST(WireDecoder, TakesOnlyItsOwnRegistersAtTheEndsOfTheAddressRange)
{
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    for (const std::int32_t portBase : {highest, highest - 1, lowest, -1}) {
        SCOPED_TRACE(portBase);
        WireDecoder decoder(portBase);
        for (std::uint32_t offset = 0; offset < 6; ++offset) {
            // base - 2 .. base + 3, wrapping as the port addresses of a driver do.
            const auto address =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(portBase) + offset - 2u);
            const std::uint8_t data = decoder.dataRegister();
            const std::uint8_t control = decoder.controlRegister();
            decoder.write(address, static_cast<std::uint8_t>(0x21 + offset)); // each value new
            const std::int64_t distance = std::int64_t{address} - portBase;
            EXPECT_EQ(decoder.dataRegister() != data, distance == 0) << address;
            EXPECT_EQ(decoder.controlRegister() != control, distance == 2) << address;
        }
    }
}

TEST(WireDecoder, ShiftsOnlyOnRisingClockWhileFramed)
{
    WireDecoder decoder(base);
    decoder.write(base + 2, 0x01); // clock high before the frame: no bit
    decoder.write(base, 0x21);     // frame opens with data high
    decoder.write(base + 2, 0x01); // clock stays high: no edge
    decoder.write(base, 0x20);
    decoder.write(base + 2, 0x00); // falling edge with data low: no bit
    decoder.write(base, 0x21);
    decoder.write(base + 2, 0x01); // rising edge: shifts 1
    decoder.write(base, 0x20);
    decoder.write(base + 2, 0x00);
    decoder.write(base + 2, 0x01); // rising edge: shifts 0
    decoder.write(base + 1, 0x00); // the status register plays no part
    EXPECT_EQ(decoder.pendingBits(), "10");

    EXPECT_EQ(decoder.write(base, 0x01), std::optional<std::string>("10"));
    EXPECT_EQ(decoder.write(base + 2, 0x00), std::nullopt);
    EXPECT_EQ(decoder.write(base + 2, 0x01), std::nullopt); // clock outside a frame
    EXPECT_EQ(decoder.pendingBits(), "");
}

} // namespace
