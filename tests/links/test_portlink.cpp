/*
 * Checks how an address is matched to a parallel port and how reads and writes of its registers
 * reach the system, through the ppdev driver or by direct I/O. A fake system tree supplies the
 * kernel's port lists and device nodes, a ParportDirectory reads them, and the link made from it
 * calls a fake system layer that records each call. The link opens a port at its first access, so
 * the tests set up the tree and the errors before that. They then compare the recorded calls as an
 * exact list, which makes a change in the order or number of system calls show up as a failure.
 */
#include "links/ParportDirectory.h"
#include "links/PortBackends.h"
#include "links/SystemPortLink.h"
#include "support/CaseName.h"
#include "support/FakeSystemTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The kernel as the backends see it: records every call and fails the ones it is told to.
class FakeOs : public OsPortAccess {
public:
    // The key is the full path, as tree.node() gives it, although `calls` shows the file name
    // alone.
    std::map<std::string, int> openErrors;    // by path: errno
    std::map<unsigned long, int> ioctlErrors; // by request: errno
    // The errno with which ioperm fails; 0 grants the access.
    int iopermError = 0;
    // One value for all reads, whether they come by ioctl or by inb. Which register was read can
    // be told from `calls` only.
    std::uint8_t readValue = 0;
    // In order, with failed calls included: each method records first and decides about the
    // failure afterwards.
    std::vector<std::string> calls;
    // Descriptors opened and not closed again, which lets a test see whether a failure left one
    // behind.
    std::set<int> openFds;

    // Gives a descriptor or a negative errno, not -1 with errno set. Only the file name is
    // recorded, so the expected calls don't depend on where the fake tree lies.
    int open(const std::string& path) override
    {
        calls.push_back("open " + fs::path(path).filename().string());
        if (auto it = openErrors.find(path); it != openErrors.end())
            return -it->second;
        openFds.insert(nextFd_);
        // Counts up and never reuses a number: the first successful open is 10 and the next 11,
        // even if 10 has been closed. The expected call lists rely on this.
        return nextFd_++;
    }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        // Converted for every request but dereferenced only for those that carry a byte; EXCL,
        // CLAIM and RELEASE are recorded without looking at it.
        auto* byte = static_cast<unsigned char*>(argument);
        std::string call = "ioctl " + std::to_string(fd) + " " + requestName(request);
        // A written byte is recorded in decimal, so writing 0x21 to the data register on
        // descriptor 10 appears as "ioctl 10 WDATA 33".
        if (request == PPWDATA || request == PPWCONTROL)
            call += " " + std::to_string(*byte);
        calls.push_back(call);
        if (auto it = ioctlErrors.find(request); it != ioctlErrors.end())
            return -it->second;
        // Reached only if the request isn't told to fail, so a failed read leaves the caller's
        // byte as it was.
        if (request == PPRDATA || request == PPRCONTROL || request == PPRSTATUS)
            *byte = readValue;
        return 0;
    }
    void close(int fd) override
    {
        calls.push_back("close " + std::to_string(fd));
        openFds.erase(fd);
    }
    int ioperm(unsigned long first, unsigned long count) override
    {
        calls.push_back("ioperm " + std::to_string(first) + " " + std::to_string(count));
        return -iopermError;
    }
    std::uint8_t inb(std::uint16_t address) override
    {
        calls.push_back("inb " + std::to_string(address));
        return readValue;
    }
    void outb(std::uint16_t address, std::uint8_t value) override
    {
        calls.push_back("outb " + std::to_string(address) + " " + std::to_string(value));
    }

private:
    // Makes the call lists readable. A request without a name here becomes "other", so an
    // unexpected one breaks the comparison and can't go unnoticed.
    static std::string requestName(unsigned long request)
    {
        switch (request) {
        case PPEXCL:
            return "EXCL";
        case PPCLAIM:
            return "CLAIM";
        case PPRELEASE:
            return "RELEASE";
        case PPRDATA:
            return "RDATA";
        case PPWDATA:
            return "WDATA";
        case PPRCONTROL:
            return "RCONTROL";
        case PPRSTATUS:
            return "RSTATUS";
        case PPWCONTROL:
            return "WCONTROL";
        default:
            return "other";
        }
    }
    int nextFd_ = 10;
};

// ---- reading the kernel's lists ----

TEST(ParportDirectory, ReadsTheKernelPortsByNumber)
{
    FakeSystemTree tree;
    // The file holds the base in decimal, then a second number that doesn't appear in the result:
    // 632 is 0x278 and 888 is 0x378. Port 1 is added before port 0 so that the order of the result
    // must come from the numbers.
    tree.addPort(1, "632\t-1\n");
    tree.addPort(0, "888\t1912\n");
    tree.addPort(2, "garbage\n"); // unreadable: left out
    const auto ports = tree.directory().kernelPorts();
    EXPECT_EQ(ports, (std::vector<ParallelPort>{{"parport0", 0, 0x378}, {"parport1", 1, 0x278}}));
}

// A computer without these kernel files has no ports; that is an empty list and not an error.
TEST(ParportDirectory, NoKernelPortsWithoutTheTree)
{
    EXPECT_TRUE(ParportDirectory("/nonexistent-demoboard-root").kernelPorts().empty());
    EXPECT_TRUE(ParportDirectory("/nonexistent-demoboard-root").ioportsPorts().empty());
}

struct IoportsCase {
    const char* name;
    std::string text;
    std::vector<ParallelPort> ports;
};

class IoportsTest : public testing::TestWithParam<IoportsCase> {};

// Reads the text in the format of /proc/ioports: hexadecimal ranges, indented under the device
// that contains them, each with a name.
TEST_P(IoportsTest, ListsOnlyParallelPortRanges)
{
    FakeSystemTree tree;
    tree.setIoports(GetParam().text);
    EXPECT_EQ(tree.directory().ioportsPorts(), GetParam().ports);
}

// A range counts from three addresses up, enough for data, status and control: 0378-037a is taken
// and 0378-0379 is not. Where one name has several ranges, the lowest is the base, so 0x378, 0x37B
// and 0x778 make a single port at 0x378. Ranges shown as 0000-0000 carry no usable address and are
// dropped. A line that can't be parsed is skipped without losing the lines after it.
INSTANTIATE_TEST_SUITE_P(
    Ioports, IoportsTest,
    testing::Values(
        IoportsCase{"BaseIsTheLowestRangeOfItsName",
                    "0000-0cf7 : PCI Bus 0000:00\n"
                    "  0378-037a : parport0\n"
                    "  037b-037f : parport0\n"
                    "  03f8-03ff : serial\n"
                    "  0778-077a : parport0\n",
                    {{"parport0", 0, 0x378}}},
        IoportsCase{"NestedUnderACard",
                    "e000-efff : PCI Bus 0000:05\n"
                    "    e010-e017 : 0000:05:00.0\n"
                    "      e010-e012 : parport1\n",
                    {{"parport1", 1, 0xE010}}},
        IoportsCase{"HiddenAddressesLeftOut", "  0000-0000 : parport0\n", {}},
        IoportsCase{"RangeTooShortLeftOut", "  0378-0379 : parport0\n", {}},
        IoportsCase{"OtherDevicesLeftOut", "  03f8-03ff : serial\n  0060-0060 : keyboard\n", {}},
        IoportsCase{"MalformedLinesSkipped",
                    "junk\n  zz-37a : parport0\n  0278-027a : parport1\n",
                    {{"parport1", 1, 0x278}}}),
    caseName);

// These names end up in the message about a busy port, where they decide which advice the user
// gets.
TEST(ParportDirectory, ListsTheDriversOnAPort)
{
    FakeSystemTree tree;
    tree.addPort(0, "888\n", {"lp0", "ppdev0"});
    EXPECT_EQ(tree.directory().devicesOn({"parport0", 0, 0x378}),
              (std::vector<std::string>{"lp0", "ppdev0"}));
}

// ---- the system link over ppdev ----

class SystemLinkTest : public testing::Test {
protected:
    // Two ports, each with a device node, so that an address must select the right one: 888 is
    // 0x378 for parport0 and 632 is 0x278 for parport1.
    SystemLinkTest()
    {
        tree.addPort(0, "888\t1912\n");
        tree.addPort(1, "632\t0\n");
        tree.addNode(0);
        tree.addNode(1);
    }
    std::unique_ptr<PortLink> link() { return makeSystemPortLink(tree.directory(), os); }

    FakeSystemTree tree;
    // Shared with the link, so the recorded calls outlive it and a test can look at what its
    // destruction did.
    std::shared_ptr<FakeOs> os = std::make_shared<FakeOs>();
};

// Exclusive access has to be asked for before the claim, because ppdev applies it when the port is
// claimed. The three accesses share one open and one claim. Base + 2 maps to the control register
// and the base itself to the data register, and 0x21 shows up as 33.
TEST_F(SystemLinkTest, MapsTheRegistersAndClaimsOnceAtFirstUse)
{
    os->readValue = 0xA5;
    auto port = link();
    EXPECT_TRUE(os->calls.empty()); // nothing is opened before the first access
    EXPECT_EQ(port->readByte(0x378), 0xA5);
    port->writeByte(0x37A, 0x01);
    port->writeByte(0x378, 0x21);
    EXPECT_EQ(os->calls, (std::vector<std::string>{"open parport0", "ioctl 10 EXCL",
                                                   "ioctl 10 CLAIM", "ioctl 10 RDATA",
                                                   "ioctl 10 WCONTROL 1", "ioctl 10 WDATA 33"}));
}

// Status is an input of the computer, so a write to base + 1 is refused before any ioctl is made:
// the call list ends with the read, though the port is open by then.
TEST_F(SystemLinkTest, ReadsTheStatusRegisterAtBasePlusOneButWritesNothingThere)
{
    os->readValue = 0x40;
    auto port = link();
    EXPECT_EQ(port->readByte(0x379), 0x40); // opens parport0 as its control register would
    EXPECT_THROW(port->writeByte(0x379, 0x00), PortError);
    EXPECT_EQ(os->calls, (std::vector<std::string>{"open parport0", "ioctl 10 EXCL",
                                                   "ioctl 10 CLAIM", "ioctl 10 RSTATUS"}));
}

// Going back to 0x378 after using parport1 must reuse descriptor 10 without opening or claiming
// again. Each port keeps its own descriptor and its claim until the link is destroyed.
TEST_F(SystemLinkTest, ResolvesEachAddressAsItComesAndKeepsEveryClaim)
{
    auto port = link();
    port->writeByte(0x37A, 0x00); // the control register of parport0 opens parport0
    port->writeByte(0x278, 0x20);
    port->writeByte(0x378, 0x01);
    EXPECT_EQ(os->calls, (std::vector<std::string>{
                             "open parport0", "ioctl 10 EXCL", "ioctl 10 CLAIM",
                             "ioctl 10 WCONTROL 0", "open parport1", "ioctl 11 EXCL",
                             "ioctl 11 CLAIM", "ioctl 11 WDATA 32", "ioctl 10 WDATA 1"}));
    os->calls.clear();
    // For each port the release comes before the close, and the ports go in the order they were
    // claimed.
    port.reset(); // the link releases what it claimed
    EXPECT_EQ(os->calls, (std::vector<std::string>{"ioctl 10 RELEASE", "close 10",
                                                   "ioctl 11 RELEASE", "close 11"}));
}

// The control register is base + 2 without wrap-around, as everywhere else: for a port at the
// top of the 32-bit range the address after the top is no register of it, neither before the
// port is open nor after.
TEST(SystemLink, AtTheHighestBaseOnlyTheDataRegisterIsThePorts)
{
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // The sum is formed in unsigned arithmetic, as signed overflow is undefined. 0x7FFFFFFF + 2 is
    // 0x80000001, which becomes a negative address: the one a wrapping base + 2 would produce and
    // wrongly accept.
    const auto wrappedControl = static_cast<std::int32_t>(static_cast<std::uint32_t>(highest) + 2u);
    FakeSystemTree tree;
    tree.addPort(0, std::to_string(highest) + "\n");
    tree.addNode(0);
    auto os = std::make_shared<FakeOs>();
    auto port = makeSystemPortLink(tree.directory(), os);
    // Here the address is looked up among the listed ports; after the write below it is also
    // compared with a port already open. Both comparisons have to avoid the wrap-around, so both
    // are tried.
    EXPECT_THROW(port->writeByte(wrappedControl, 0x01), PortError); // not yet open
    EXPECT_TRUE(os->calls.empty());
    port->writeByte(highest, 0x21);
    try {
        port->writeByte(wrappedControl, 0x01); // open now
        FAIL() << "no PortError";
    } catch (const PortError& error) {
        EXPECT_NE(std::string(error.what()).find("no parallel port at address 0x80000001"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(os->calls, (std::vector<std::string>{"open parport0", "ioctl 10 EXCL",
                                                   "ioctl 10 CLAIM", "ioctl 10 WDATA 33"}));
}

// A failed open must not be remembered. The same link tries again at the next access, so a user
// who has put the cause right needn't start the program again.
TEST_F(SystemLinkTest, TriesAgainAfterAFailedOpen)
{
    os->openErrors[tree.node(0)] = EACCES;
    auto port = link();
    EXPECT_THROW(port->writeByte(0x378, 0), PortError);
    os->openErrors.clear(); // the user joined the group
    EXPECT_NO_THROW(port->writeByte(0x378, 0));
}

struct FailureCase {
    const char* name;
    std::int32_t address;
    int openErrno;                    // 0: open succeeds
    int claimErrno;                   // 0: PPCLAIM succeeds
    int writeErrno;                   // 0: PPWDATA succeeds
    bool withoutNode;                 // /dev/parport0 missing
    std::vector<std::string> devices; // registered on parport0
    // All of these must occur in the message, in any order.
    std::vector<std::string> saying;  // parts of the message
};

// Doesn't use SystemLinkTest's tree, since the devices on parport0 and the presence of its node
// differ from case to case.
class SystemLinkFailureTest : public testing::TestWithParam<FailureCase> {};

// Each case plays at most one fault, then makes a single write. The message must tell both what
// failed and what the user can do about it, and afterwards the open descriptors are counted.
TEST_P(SystemLinkFailureTest, SaysWhatWentWrongAndWhatToDo)
{
    const FailureCase& c = GetParam();
    FakeSystemTree tree;
    tree.addPort(0, "888\t1912\n", c.devices);
    tree.addPort(1, "632\t0\n");
    if (!c.withoutNode)
        tree.addNode(0);
    auto os = std::make_shared<FakeOs>();
    if (c.openErrno)
        os->openErrors[tree.node(0)] = c.openErrno;
    if (c.claimErrno)
        os->ioctlErrors[PPCLAIM] = c.claimErrno;
    if (c.writeErrno)
        os->ioctlErrors[PPWDATA] = c.writeErrno;
    auto port = makeSystemPortLink(tree.directory(), os);
    try {
        port->writeByte(c.address, 0x20);
        FAIL() << "no error";
    } catch (const PortError& error) {
        const std::string message = error.what();
        for (const std::string& part : c.saying)
            EXPECT_NE(message.find(part), std::string::npos) << message << "\nlacks: " << part;
    }
    // A failed claim leaves nothing open behind; a failed write keeps the claim.
    EXPECT_EQ(os->openFds.size(), c.writeErrno ? 1u : 0u);
}

// The same errno means different things at different steps: ENXIO from the open says the driver
// isn't there, ENXIO from the claim says someone else holds the port. For a busy port the advice
// follows the device listed on it: lp0 leads to unloading the printer driver, ppdev0 to closing
// the other program. A write to the control register 0x37A is still reported under the base 0x378,
// and address -1 is shown unsigned as 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Failures, SystemLinkFailureTest,
    testing::Values(
        FailureCase{
            "NoPortAtTheAddress",
            0x3BC,
            0,
            0,
            0,
            false,
            {},
            {"no parallel port at address 0x3BC", "are at 0x378 (parport0), 0x278 (parport1)"}},
        FailureCase{"StatusRegisterIsNoPort",
                    0x379,
                    0,
                    0,
                    0,
                    false,
                    {},
                    {"no parallel port at address 0x379"}},
        FailureCase{
            "NegativeAddress", -1, 0, 0, 0, false, {}, {"no parallel port at address 0xFFFFFFFF"}},
        FailureCase{"PpdevNotLoaded",
                    0x378,
                    0,
                    0,
                    0,
                    true,
                    {},
                    {"parallel port at 0x378 (parport0)", "ppdev kernel module isn't loaded",
                     "sudo modprobe ppdev"}},
        FailureCase{"NodeWithoutDriver",
                    0x378,
                    ENXIO,
                    0,
                    0,
                    false,
                    {},
                    {"ppdev kernel module isn't loaded"}},
        FailureCase{"PermissionDenied",
                    0x378,
                    EACCES,
                    0,
                    0,
                    false,
                    {},
                    {"Permission denied", "dev/parport0", "group lp", "sudo usermod -aG lp $USER"}},
        FailureCase{"BusyWithPrinterDriver",
                    0x37A,
                    0,
                    ENXIO,
                    0,
                    false,
                    {"lp0"},
                    {"0x378 (parport0) is in use by another driver or program (lp0)",
                     "sudo modprobe -r lp"}},
        FailureCase{"BusyWithAnotherProgram",
                    0x378,
                    0,
                    ENXIO,
                    0,
                    false,
                    {"ppdev0"},
                    {"in use by another driver or program (ppdev0)", "Close the program"}},
        FailureCase{"OtherOpenError",
                    0x378,
                    EIO,
                    0,
                    0,
                    false,
                    {},
                    {"Can't open", "dev/parport0", "Input/output error"}},
        FailureCase{"WriteFails",
                    0x378,
                    0,
                    0,
                    EIO,
                    false,
                    {},
                    {"Writing to the parallel port at 0x378 (parport0)", "Input/output error"}}),
    caseName);

// Compares the whole message, not parts of it: with an empty list there are no other addresses to
// offer, so the text suggests loading the port driver instead.
TEST(SystemLink, SaysWhenTheComputerHasNoParallelPort)
{
    FakeSystemTree tree;
    auto port = makeSystemPortLink(tree.directory(), std::make_shared<FakeOs>());
    try {
        port->readByte(0x378);
        FAIL() << "no error";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "There is no parallel port at address 0x378: the system reports no parallel "
                  "port at all. If this computer has one, load its driver with \"sudo modprobe "
                  "parport_pc\" and try again.");
    }
}

// ---- direct I/O where ppdev can't serve ----

struct FallbackCase {
    const char* name;
    // True leaves out /dev/parport0, so ppdev can't be used and no open is attempted.
    bool withoutNode;
    int openErrno;
    int claimErrno;
    // The text of /proc/ioports, which decides whether direct I/O may be tried at all.
    std::string ioports;
    // The errno with which ioperm fails; 0 grants the access.
    int iopermErrno;
    std::vector<std::string> calls; // from the access on
    std::string errorPart;          // empty: the access succeeds
};

class DirectFallbackTest : public testing::TestWithParam<FallbackCase> {};

// Both writes stand in one try block, so when the first fails the second isn't made and `calls`
// shows a single attempt. The control register is written first, which also shows that base + 2 is
// enough to find the port.
TEST_P(DirectFallbackTest, UsesDirectIoOnlyWhereAllowed)
{
    const FallbackCase& c = GetParam();
    FakeSystemTree tree;
    tree.addPort(0, "888\t1912\n", {"lp0"});
    if (!c.withoutNode)
        tree.addNode(0);
    tree.setIoports(c.ioports);
    auto os = std::make_shared<FakeOs>();
    if (c.openErrno)
        os->openErrors[tree.node(0)] = c.openErrno;
    if (c.claimErrno)
        os->ioctlErrors[PPCLAIM] = c.claimErrno;
    os->iopermError = c.iopermErrno;
    auto port = makeSystemPortLink(tree.directory(), os);
    std::string error;
    try {
        port->writeByte(0x37A, 0x01);
        port->writeByte(0x378, 0x21);
    } catch (const PortError& e) {
        error = e.what();
    }
    EXPECT_EQ(os->calls, c.calls);
    if (c.errorPart.empty())
        EXPECT_EQ(error, "");
    else
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
}

// Lists 0x378 to 0x37A, the three registers of parport0, which is what permits direct I/O to it.
const std::string listed = "  0378-037a : parport0\n";

// Direct I/O asks for all three registers in one call: "ioperm 888 3" covers 888 to 890, after
// which the writes go to 890 and 888 without a further request. If ioperm is refused, no outb may
// follow. In the busy case the descriptor is closed without a release, since the claim never
// succeeded. Ports that aren't listed cause no system call at all.
INSTANTIATE_TEST_SUITE_P(
    Fallback, DirectFallbackTest,
    testing::Values(
        FallbackCase{"PpdevMissingDirectAllowed",
                     true,
                     0,
                     0,
                     listed,
                     0,
                     {"ioperm 888 3", "outb 890 1", "outb 888 33"},
                     ""},
        FallbackCase{"PermissionDeniedDirectAllowed",
                     false,
                     EACCES,
                     0,
                     listed,
                     0,
                     {"open parport0", "ioperm 888 3", "outb 890 1", "outb 888 33"},
                     ""},
        // Without the right for direct I/O, the ppdev advice is the one the user sees.
        FallbackCase{"DirectNotPermitted",
                     true,
                     0,
                     0,
                     listed,
                     EPERM,
                     {"ioperm 888 3"},
                     "sudo modprobe ppdev"},
        // Never around a driver that holds the port.
        FallbackCase{"BusyNoFallback",
                     false,
                     0,
                     ENXIO,
                     listed,
                     0,
                     {"open parport0", "ioctl 10 EXCL", "ioctl 10 CLAIM", "close 10"},
                     "sudo modprobe -r lp"},
        // Not listed in /proc/ioports (or hidden from this user): never touched directly.
        FallbackCase{
            "NotInIoports", true, 0, 0, "  03f8-03ff : serial\n", 0, {}, "sudo modprobe ppdev"},
        FallbackCase{
            "HiddenIoports", true, 0, 0, "  0000-0000 : parport0\n", 0, {}, "sudo modprobe ppdev"}),
    caseName);

// The base 0x3BC is 956, and its status register is read under the same grant, so ioperm appears
// once. The refused addresses 0x3F8 and 0x3FA are in /proc/ioports too, but under another device;
// being listed isn't enough, the range must belong to a parallel port.
TEST(DirectIo, ReachesOnlyTheParallelPortsOfIoports)
{
    FakeSystemTree tree; // no kernel port list, only /proc/ioports
    tree.setIoports("  03bc-03be : parport0\n  03f8-03ff : serial\n");
    auto os = std::make_shared<FakeOs>();
    os->readValue = 0x5A;
    auto port = makeSystemPortLink(tree.directory(), os);
    EXPECT_EQ(port->readByte(0x3BC), 0x5A);
    EXPECT_EQ(port->readByte(0x3BD), 0x5A);                // the status register
    EXPECT_THROW(port->writeByte(0x3F8, 0x01), PortError); // the serial port's data register
    EXPECT_THROW(port->writeByte(0x3FA, 0x01), PortError);
    EXPECT_EQ(os->calls, (std::vector<std::string>{"ioperm 956 3", "inb 956", "inb 957"}));
}

// The message with which the backend refuses to open the port; "" when it opens it.
std::string refusal(DirectIoBackend& backend, const ParallelPort& port)
{
    try {
        // The channel returned on success is dropped at once. Only PortUnavailable is turned into
        // text; any other exception goes on to the test and fails it.
        backend.open(port);
    } catch (const PortUnavailable& error) {
        return error.what();
    }
    return "";
}

// The backend guards itself: whoever asks it, it never grants access to an address that
// /proc/ioports doesn't list as a parallel port.
TEST(DirectIo, RefusesAPortOutsideTheListEvenWhenAskedDirectly)
{
    FakeSystemTree tree;
    tree.setIoports("  0378-037a : parport0\n  03f8-03ff : serial\n");
    auto os = std::make_shared<FakeOs>();
    DirectIoBackend backend(tree.directory(), os);
    // The number and name look like those of a real port, but the address belongs to the serial
    // range, so the backend has to check the address itself and can't rely on its caller.
    const std::string refused = refusal(backend, {"parport1", 1, 0x3F8});
    EXPECT_NE(refused.find("doesn't list that address as a parallel port"), std::string::npos)
        << "refusal: '" << refused << "'";
    EXPECT_TRUE(os->calls.empty());
    // The same backend still opens a listed port, and the single ioperm call afterwards shows that
    // the refusal above granted nothing.
    EXPECT_NE(backend.open({"parport0", 0, 0x378}), nullptr);
    EXPECT_EQ(os->calls, (std::vector<std::string>{"ioperm 888 3"}));
}

// The control register lies at base + 2, so a port whose base leaves no room for it in the
// 16-bit I/O space is refused before any access is granted, and the last base that fits
// reaches its control register at 0xFFFF, not at a wrapped address.
TEST(DirectIo, TheControlRegisterStaysWithinTheIoSpace)
{
    FakeSystemTree tree;
    // The first range ends at 0xFFFD + 2 = 0xFFFF, the last address there is. The second would
    // need 0xFFFE + 2 = 0x10000, which in 16 bits is 0. It is listed as a parallel port all the
    // same, so the refusal must come from the check of the range's end.
    tree.setIoports("  fffd-ffff : parport0\n  fffe-10000 : parport1\n");
    auto os = std::make_shared<FakeOs>();
    DirectIoBackend backend(tree.directory(), os);
    const std::string refused = refusal(backend, {"parport1", 1, 0xFFFE});
    EXPECT_NE(refused.find("I/O addresses end at 0xFFFF"), std::string::npos)
        << "refusal: '" << refused << "'";
    EXPECT_TRUE(os->calls.empty());
    const std::unique_ptr<PortChannel> top = backend.open({"parport0", 0, 0xFFFD});
    ASSERT_NE(top, nullptr);
    // Control is written at 65533 + 2 = 65535 and data at 65533 itself, as the recorded calls must
    // show.
    top->write(PortRegister::Control, 0x01);
    top->write(PortRegister::Data, 0x21);
    EXPECT_EQ(os->calls,
              (std::vector<std::string>{"ioperm 65533 3", "outb 65535 1", "outb 65533 33"}));
}

} // namespace
