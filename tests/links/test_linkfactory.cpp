// The factory that builds each kind of link from its text, on the systems it is given.

#include "links/LinkFactory.h"
#include "sim/VirtualBoard.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(LinkFactory, BuildsEachKindOnTheSystemsItIsGiven)
{
    LinkSystems systems;
    int parports = 0;
    // Counting the calls shows that the default choice, a parallel port, is built by this function
    // and that it is called once.
    systems.parport = [&parports] {
        ++parports;
        return std::make_unique<RecordingLink>();
    };
    auto gpioSystem = std::make_shared<FakeGpioSystem>();
    // The link works on this same fake, so the reference shows later what the link has done to the
    // chip.
    FakeGpioChipState& chip = gpioSystem->addChip("pinctrl-bcm2711", 58);
    systems.gpio = gpioSystem;

    EXPECT_NE(makeBoardLink(LinkChoice{}, lpt1Address, systems).link, nullptr);
    EXPECT_EQ(parports, 1);
    const MadeLink board = makeBoardLink(parseLinkChoice("virtual"), lpt2Address, systems);
    ASSERT_NE(board.virtualBoard, nullptr);
    EXPECT_EQ(board.virtualBoard->baseAddress(), lpt2Address) << "the board sits on the port";
    board.link->wiresAt(lpt2Address)->setDataAndFraming(true, true);
    EXPECT_EQ(board.virtualBoard->lastWordReads(), 0);
    const MadeLink lines =
        makeBoardLink(parseLinkChoice("gpio:0:strobe=1,d0=2,d5=3"), lpt1Address, systems);
    EXPECT_EQ(lines.virtualBoard, nullptr);
    EXPECT_EQ(chip.opens, 0) << "nothing is taken before the first access";
    // The first read makes the link take its lines, which moves the count of opens from 0 to 1.
    lines.link->wiresAt(lpt1Address)->readData();
    EXPECT_EQ(chip.opens, 1);

    try {
        // systems.ftdi was never set, which is what the factory takes for a build without the
        // library. The text itself is a valid choice; building the link is what throws.
        makeBoardLink(parseLinkChoice("ftdi:strobe=0,d0=1,d5=2"), lpt1Address, systems);
        FAIL() << "an FTDI link without the library";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), "This program was built without FTDI support.");
    }
}

} // namespace
