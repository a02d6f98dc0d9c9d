// Where the three wires sit on the port's registers, and which register an address names,
// also at the ends of the address range.

#include "board/WireMap.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using WireMap::Register;

constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

struct RegisterCase {
    const char* name;
    std::int32_t base;
    std::int32_t address;
    std::optional<Register> expected;
};

class RegisterAt : public testing::TestWithParam<RegisterCase> {};

TEST_P(RegisterAt, NamesTheRegisterOrNone)
{
    EXPECT_EQ(WireMap::registerAt(GetParam().base, GetParam().address), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RegisterAt,
    testing::Values(RegisterCase{"Lpt1Data", 0x378, 0x378, Register::Data},
                    RegisterCase{"Lpt1Status", 0x378, 0x379, Register::Status},
                    RegisterCase{"Lpt1Control", 0x378, 0x37A, Register::Control},
                    RegisterCase{"BelowTheBase", 0x378, 0x377, std::nullopt},
                    RegisterCase{"BeyondTheControlRegister", 0x378, 0x37B, std::nullopt},
                    // base + 1 and base + 2 lie beyond the 32-bit range: the wrapped
                    // addresses name another place, not this port's registers.
                    RegisterCase{"HighestBaseData", highest, highest, Register::Data},
                    RegisterCase{"HighestBaseWrappedStatus", highest, lowest, std::nullopt},
                    RegisterCase{"HighestBaseWrappedControl", highest, lowest + 1, std::nullopt},
                    RegisterCase{"HighestBaseBelowIt", highest, highest - 2, std::nullopt},
                    RegisterCase{"LowestBaseControl", lowest, lowest + 2, Register::Control},
                    RegisterCase{"LowestBaseFarAbove", lowest, highest, std::nullopt},
                    RegisterCase{"MinusOneControl", -1, 1, Register::Control}),
    caseName);

TEST(AfterWrite, EachRegisterMovesOnlyItsOwnWires)
{
    const WireMap::WireLevels idle{true, true, false};
    // Data register: bit 0 the data, bit 5 the framing; the other bits play no part.
    EXPECT_EQ(WireMap::afterWrite(idle, Register::Data, 0x20),
              (WireMap::WireLevels{true, false, true}));
    EXPECT_EQ(WireMap::afterWrite(idle, Register::Data, 0xDE),
              (WireMap::WireLevels{true, false, false}));
    // Control register: bit 0 the clock.
    EXPECT_EQ(WireMap::afterWrite(idle, Register::Control, 0xFE),
              (WireMap::WireLevels{false, true, false}));
    EXPECT_EQ(WireMap::afterWrite(idle, Register::Status, 0xFF), idle);
}

TEST(WireValues, AreTheOnlyBytesTheShiftProcedureWrites)
{
    EXPECT_EQ(WireMap::dataValue(false, false), 0x00);
    EXPECT_EQ(WireMap::dataValue(true, false), 0x01);
    EXPECT_EQ(WireMap::dataValue(false, true), 0x20);
    EXPECT_EQ(WireMap::dataValue(true, true), 0x21);
    EXPECT_EQ(WireMap::controlValue(false), 0x00);
    EXPECT_EQ(WireMap::controlValue(true), 0x01);
}

} // namespace
