// The links' real libraries are loaded when a link first needs them: a library that can't be
// loaded is a PortError naming it and the package that holds it, raised where the link looks for
// its device (the device search reports it for its kind and goes on), and the libraries this
// build was made with load and answer.

#include "board/PortError.h"
#include "links/DeviceSearch.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/hardware/HardwareLinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// The message of the PortError that the call raises; empty when it raises none.
template <class Call>
std::string portErrorOf(Call call)
{
    try {
        call();
    } catch (const PortError& error) {
        return error.what();
    }
    return {};
}

constexpr const char* missing = "libdemoboard-missing.so.0";

TEST(HardwareLibraries, AGpioLinkWithoutLibgpiodSaysWhichLibraryAndPackageItNeeds)
{
    const auto gpio = makeGpiodSystem(missing);
    const std::string message = portErrorOf([&] { gpio->chipPaths(); });
    EXPECT_EQ(message.rfind("The GPIO link needs the library libdemoboard-missing.so.0, which "
                            "can't be loaded (",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("). Install Debian's package libgpiod2 (\"sudo apt install "
                           "libgpiod2\"), then try again."),
              std::string::npos)
        << message;
    int error = 0;
    EXPECT_EQ(portErrorOf([&] { gpio->open("/dev/gpiochip0", error); }), message);
}

TEST(HardwareLibraries, AnFtdiLinkWithoutLibftdiOrLibusbSaysWhichLibraryAndPackageItNeeds)
{
    const std::string withoutFtdi = portErrorOf([&] {
        makeLibFtdiSystem(missing)->find(UsbId{0, 0});
    });
    EXPECT_EQ(withoutFtdi.rfind("The FTDI link needs the library libdemoboard-missing.so.0", 0), 0u)
        << withoutFtdi;
    EXPECT_NE(withoutFtdi.find("Install Debian's package libftdi1-2"), std::string::npos)
        << withoutFtdi;

    const std::string withoutUsb = portErrorOf([&] {
        makeLibFtdiSystem("libftdi1.so.2", missing)->find(UsbId{0, 0});
    });
    EXPECT_NE(withoutUsb.find("Install Debian's package libusb-1.0-0"), std::string::npos)
        << withoutUsb;
}

TEST(HardwareLibraries, TheDeviceSearchTellsWhyTheKindsWithoutTheirLibraryWereNotSearched)
{
    DeviceSystems systems{ParportDirectory("/nonexistent"), makeGpiodSystem(missing),
                          makeLibFtdiSystem(missing)};
    const DeviceSearch::Found found = DeviceSearch::search(systems);
    // The bit-bang and the MPSSE link both search through libftdi1; the SPI link needs no
    // library of these (and has no seam here).
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"gpio", "The GPIO link needs the library "},
        {"ftdi", "The FTDI link needs the library "},
        {"mpsse", "The FTDI link needs the library "}};
    ASSERT_EQ(found.notSearched.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found.notSearched[i].kind, expected[i].first);
        EXPECT_TRUE(found.notSearched[i].failed) << expected[i].first;
        EXPECT_EQ(found.notSearched[i].reason.rfind(expected[i].second, 0), 0u)
            << found.notSearched[i].reason;
    }
    EXPECT_EQ(found.notSearched.back().kind, "spidev");
}

TEST(HardwareLibraries, TheLibrariesOfThisBuildLoadAndAnswer)
{
    const auto gpio = makeGpiodSystem();
    int error = 0;
    EXPECT_EQ(gpio->open("/nonexistent/gpiochip0", error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
