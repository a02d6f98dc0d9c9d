// What Board Link... lists for each kind of link: the parallel ports (the kernel's list, else
// proc/ioports), the gpiochips, and the FTDI adapters, with what keeps one from being used.

#include "board/PortError.h"
#include "links/LinkDevices.h"
#include "links/LinkTable.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One part of each device found: its description or its device.
std::vector<std::string> partOf(const std::vector<FoundDevice>& found,
                                std::string FoundDevice::*part)
{
    std::vector<std::string> texts;
    texts.reserve(found.size());
    for (const FoundDevice& device : found)
        texts.push_back(device.*part);
    return texts;
}

std::vector<std::string> descriptions(const std::vector<FoundDevice>& found)
{
    return partOf(found, &FoundDevice::description);
}

std::vector<std::string> devices(const std::vector<FoundDevice>& found)
{
    return partOf(found, &FoundDevice::device);
}

// Each test starts with an empty directory that stands for the root of the file system and with
// empty GPIO and FTDI fakes. It fills them and then calls find(), which searches these same
// objects.
class LinkDevices : public testing::Test {
protected:
    // The process id and the test's name make the path unique, so that tests running at once in
    // several processes don't delete each other's files in TearDown.
    fs::path root =
        fs::temp_directory_path() / ("demoboard-linkdevices-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<FakeGpioSystem> gpio = std::make_shared<FakeGpioSystem>();
    std::shared_ptr<FakeFtdiSystem> ftdi = std::make_shared<FakeFtdiSystem>();

    void SetUp() override { fs::create_directories(root); }
    void TearDown() override { fs::remove_all(root); }

    void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a search reads it. An earlier file of the same name is overwritten.
        std::ofstream(file) << text;
    }

    std::vector<FoundDevice> find(const char* kind)
    {
        return findDevices(*LinkTable::find(kind), {ParportDirectory(root), gpio, ftdi});
    }
};

TEST_F(LinkDevices, ParallelPortsComeFromTheKernelsListElseFromIoports)
{
    write(root / "proc/ioports", "  0278-027a : parport1\n  03bc-03be : parport0\n");
    // The file names parport1 first, yet parport0 is expected first: the order follows the port's
    // number. The address shown is the start of the range, so 03bc-03be gives 0x3BC.
    EXPECT_EQ(descriptions(find("parport")),
              (std::vector<std::string>{"0x3BC (parport0), " + (root / "dev/parport0").string(),
                                        "0x278 (parport1), " + (root / "dev/parport1").string()}));
    // 888 is 0x378, the address expected below; the second number isn't shown. The ioports file
    // still names two ports, so a single result proves that the kernel's list replaces it and
    // isn't merged with it.
    write(root / "proc/sys/dev/parport/parport0/base-addr", "888\t1912\n");
    EXPECT_EQ(descriptions(find("parport")),
              (std::vector<std::string>{"0x378 (parport0), " + (root / "dev/parport0").string()}));
    EXPECT_EQ(devices(find("parport")), (std::vector<std::string>{""})); // the address chooses
}

TEST_F(LinkDevices, GpioChipsWithTheirLabelsLinesAndWhyOneCantBeOpened)
{
    gpio->addChip("pinctrl-bcm2711", 58);
    gpio->addChip("", 1);
    // A chip that can't be opened stays in the list with the reason, and its device is then the
    // path instead of the chip's name.
    gpio->addChip("locked", 8).openError = EACCES;
    const std::vector<FoundDevice> found = find("gpio");
    EXPECT_EQ(
        descriptions(found),
        (std::vector<std::string>{"gpiochip0 \"pinctrl-bcm2711\", 58 lines", "gpiochip1, 1 line",
                                  "/dev/gpiochip2: can't be opened (Permission denied)"}));
    EXPECT_EQ(devices(found),
              (std::vector<std::string>{"gpiochip0", "gpiochip1", "/dev/gpiochip2"}));
}

TEST_F(LinkDevices, FtdiAdaptersByTheirIdsAndSerialNumbers)
{
    ftdi->addDevice({0x0403, 0x6014}, "FT9XQ1", "C232HM");
    ftdi->addDevice({0x0403, 0x6001}, "", "");
    // An adapter without a serial number and one whose number can't be read get different
    // descriptions, but for both the device is just VID:PID.
    FakeFtdiState& unreadable = ftdi->addDevice({0x0403, 0x6010}, "", "");
    unreadable.info.unreadable = "access denied";
    const std::vector<FoundDevice> found = find("ftdi");
    EXPECT_EQ(
        descriptions(found),
        (std::vector<std::string>{"0403:6014 C232HM, serial FT9XQ1", "0403:6001, no serial number",
                                  "0403:6010, serial unreadable: access denied"}));
    EXPECT_EQ(devices(found),
              (std::vector<std::string>{"0403:6014:FT9XQ1", "0403:6001", "0403:6010"}));
}

TEST_F(LinkDevices, NothingWhereNothingCanBeSearched)
{
    gpio->addChip("pinctrl-bcm2711", 58);
    // The fake does hold a chip, so the empty result comes from the null GPIO system and not from
    // a lack of chips.
    EXPECT_TRUE(
        findDevices(*LinkTable::find("gpio"), {ParportDirectory(root), nullptr, nullptr}).empty());
    EXPECT_TRUE(find("virtual").empty());
    EXPECT_TRUE(find("parport").empty());
}

} // namespace
