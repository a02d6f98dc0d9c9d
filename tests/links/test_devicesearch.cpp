// The devices this computer has for the links to the board, as both front ends search them:
// the parallel ports (the kernel's list, else proc/ioports), the gpiochips and the FTDI
// adapters, what keeps one from being used, the kinds that can't be searched; and how Board
// Link... offers each device.

#include "links/DeviceSearch.h"
#include "support/CaseName.h"
#include "support/FakeSystemTree.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using DeviceSearch::FoundDevice;
using DeviceSearch::Offer;

// One part of each device offered: its description or its device.
std::vector<std::string> partOf(const std::vector<Offer>& offered, std::string Offer::*part)
{
    std::vector<std::string> texts;
    texts.reserve(offered.size());
    for (const Offer& offer : offered)
        texts.push_back(offer.*part);
    return texts;
}

std::vector<std::string> descriptions(const std::vector<Offer>& offered)
{
    return partOf(offered, &Offer::description);
}

std::vector<std::string> devices(const std::vector<Offer>& offered)
{
    return partOf(offered, &Offer::device);
}

class DeviceSearchTest : public testing::Test {
protected:
    FakeSystemTree tree;
    std::shared_ptr<FakeGpioSystem> gpio = std::make_shared<FakeGpioSystem>();
    std::shared_ptr<FakeFtdiSystem> ftdi = std::make_shared<FakeFtdiSystem>();
    std::shared_ptr<FakeSpidevSystem> spidev = std::make_shared<FakeSpidevSystem>();

    DeviceSystems systems() const { return {tree.directory(), gpio, ftdi, spidev}; }
    DeviceSearch::Found search(const char* kind) const
    {
        return DeviceSearch::search(systems(), kind);
    }
    // What Board Link... lists for a kind.
    std::vector<Offer> offered(const char* kind) const
    {
        return DeviceSearch::offers(search(kind), tree.directory());
    }
};

TEST_F(DeviceSearchTest, ParallelPortsComeFromTheKernelsListElseFromIoports)
{
    tree.setIoports("  0278-027a : parport1\n  03bc-03be : parport0\n");
    EXPECT_EQ(descriptions(offered("parport")),
              (std::vector<std::string>{"0x3BC (parport0), " + tree.node(0),
                                        "0x278 (parport1), " + tree.node(1)}));
    tree.addPort(0, "888\t1912\n");
    EXPECT_EQ(descriptions(offered("parport")),
              (std::vector<std::string>{"0x378 (parport0), " + tree.node(0)}));
    EXPECT_EQ(devices(offered("parport")), (std::vector<std::string>{""})); // the address chooses

    // The device file named as on the system, whether it is there or not.
    const DeviceSearch::Found found = search("parport");
    ASSERT_EQ(found.devices.size(), 1U);
    EXPECT_EQ(found.devices[0].node, "/dev/parport0");
    EXPECT_FALSE(found.devices[0].nodeExists);
    tree.addNode(0);
    EXPECT_TRUE(search("parport").devices[0].nodeExists);
    EXPECT_EQ(search("parport").devices[0].problem, "");
}

// The devices of a kind as Board Link... lists them, in the order found, each with what keeps
// it from being used.
struct OfferCase {
    const char* name;
    const char* kind;
    std::function<void(FakeGpioSystem&, FakeFtdiSystem&)> computer;
    std::vector<std::string> descriptions;
    std::vector<std::string> devices;
};

class DeviceOffers : public DeviceSearchTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(DeviceOffers, EachDeviceInTheDialogsWords)
{
    GetParam().computer(*gpio, *ftdi);
    const std::vector<Offer> found = offered(GetParam().kind);
    EXPECT_EQ(descriptions(found), GetParam().descriptions);
    EXPECT_EQ(devices(found), GetParam().devices);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceSearch, DeviceOffers,
    testing::Values(
        OfferCase{"GpioChipsWithTheirLabelsLinesAndWhyOneCantBeOpened",
                  "gpio",
                  [](FakeGpioSystem& gpio, FakeFtdiSystem&) {
                      gpio.addChip("pinctrl-bcm2711", 58);
                      gpio.addChip("", 1);
                      gpio.addChip("locked", 8).openError = EACCES;
                  },
                  {"gpiochip0 \"pinctrl-bcm2711\", 58 lines", "gpiochip1, 1 line",
                   "/dev/gpiochip2: can't be opened (Permission denied)"},
                  {"gpiochip0", "gpiochip1", "/dev/gpiochip2"}},
        OfferCase{"FtdiAdaptersByTheirIdsAndSerialNumbers",
                  "ftdi",
                  [](FakeGpioSystem&, FakeFtdiSystem& ftdi) {
                      ftdi.addDevice({0x0403, 0x6014}, "FT9XQ1", "C232HM");
                      ftdi.addDevice({0x0403, 0x6001}, "", "");
                      ftdi.addDevice({0x0403, 0x6010}, "", "").info.unreadable = "access denied";
                  },
                  {"0403:6014 C232HM, serial FT9XQ1", "0403:6001, no serial number",
                   "0403:6010, serial unreadable: access denied"},
                  {"0403:6014:FT9XQ1", "0403:6001", "0403:6010"}}),
    caseName);

// A kind this build has no link for is not searched, and nothing is offered for it; a search
// that fails says why, as a failure (Board Link... lists the reason); a kind of link that
// names no device has nothing to search.
TEST_F(DeviceSearchTest, KindsThatAreNotSearched)
{
    gpio->addChip("pinctrl-bcm2711", 58);
    const DeviceSystems none{tree.directory(), nullptr, nullptr};
    for (const char* kind : {"gpio", "ftdi", "spidev"}) {
        const DeviceSearch::Found found = DeviceSearch::search(none, kind);
        EXPECT_TRUE(found.devices.empty()) << kind;
        ASSERT_EQ(found.notSearched.size(), 1U) << kind;
        EXPECT_EQ(found.notSearched[0].kind, kind);
        EXPECT_FALSE(found.notSearched[0].failed) << kind;
        EXPECT_TRUE(DeviceSearch::offers(found, tree.directory()).empty()) << kind;
    }

    ftdi->findError = "The USB can't be searched: LIBUSB_ERROR_ACCESS.";
    const DeviceSearch::Found failed = search("ftdi");
    ASSERT_EQ(failed.notSearched.size(), 1U);
    EXPECT_EQ(failed.notSearched[0].reason, "The USB can't be searched: LIBUSB_ERROR_ACCESS.");
    EXPECT_TRUE(failed.notSearched[0].failed);

    for (const char* kind : {"virtual", "parport"}) {
        const DeviceSearch::Found found = search(kind);
        EXPECT_TRUE(found.devices.empty()) << kind;
        EXPECT_TRUE(found.notSearched.empty()) << kind;
    }
}

// The search of every kind finds what the searches of each kind find, in the same order, so
// that the command line lists what the window offers.
TEST_F(DeviceSearchTest, TheWholeSearchIsTheSearchOfEachKind)
{
    tree.addPort(0, "888\n");
    gpio->addChip("pinctrl-bcm2711", 58);
    gpio->addChip("locked", 8).openError = EACCES;
    ftdi->addDevice({0x0403, 0x6001}, "A50285BI");
    ftdi->addDevice({0x0403, 0x6014}, "FT9XQ1");
    spidev->addDevice("/dev/spidev0.0");
    std::vector<FoundDevice> eachKind;
    for (const char* kind : {"parport", "gpio", "ftdi", "mpsse", "spidev"})
        for (const FoundDevice& device : search(kind).devices)
            eachKind.push_back(device);
    const DeviceSearch::Found whole = DeviceSearch::search(systems());
    EXPECT_EQ(whole.devices, eachKind);
    EXPECT_TRUE(whole.notSearched.empty());
}

} // namespace
