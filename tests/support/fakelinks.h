#pragma once

// Stand-ins for the GPIO character devices, the FTDI library and the kernel's spidev devices:
// they record what the links ask of them and fail where a test says. What they do is in
// fakelinks.cpp, compiled once into demoboard_testsupport.

#include "board/PortError.h"
#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "convert/LptAddresses.h"
#include "links/FtdiSystem.h"
#include "links/GpioSystem.h"
#include "links/LinkLines.h"
#include "links/MpsseCommands.h"
#include "links/SpidevSystem.h"

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One gpiochip as the fake kernel holds it.
struct FakeGpioChipState {
    std::string path; // "/dev/gpiochip0"
    std::string name; // "gpiochip0"
    std::string label;
    unsigned lines = 32;
    int openError = 0;                         // errno of opening it; 0: it opens
    std::map<unsigned, std::string> consumers; // lines in use by someone else, by offset
    int requestError = 0;                      // errno of the request; 0: it succeeds
    std::optional<std::size_t> failSetAt;      // the 0-based setValues call that fails
    int setError = ENODEV;
    // The MUXOUT input as the test plays it: the level each read gives (0 or 1, or -errno);
    // unset: low.
    std::function<int()> input;
    int inputRequestError = 0; // errno of requesting the input; 0: it succeeds

    // What the link did.
    int opens = 0;
    std::optional<unsigned> inputOffset; // the line requested as an input
    std::size_t inputReads = 0;
    std::vector<unsigned> requestedOffsets;
    std::vector<int> requestedLevels;
    std::string requestedConsumer;
    std::vector<std::vector<int>> sets; // every setValues, in order
    std::size_t setCalls = 0;
    bool held = false; // the lines are requested and the chip is open
};

class FakeGpioSystem : public GpioSystem {
public:
    std::deque<FakeGpioChipState> chips;       // a deque: references to a chip stay valid
    std::map<std::string, std::string> groups; // owner group by path

    FakeGpioChipState& addChip(const std::string& label, unsigned lines);

    std::vector<std::string> chipPaths() override;

    std::unique_ptr<GpioChip> open(const std::string& path, int& error) override;

    std::string ownerGroup(const std::string& path) override;
};

class FakeGpioChip : public GpioChip {
public:
    explicit FakeGpioChip(FakeGpioChipState& state) : state_(state) {}
    ~FakeGpioChip() override;

    std::string name() override { return state_.name; }
    std::string label() override { return state_.label; }
    unsigned lineCount() override { return state_.lines; }
    std::optional<std::string> lineConsumer(unsigned offset) override;
    int requestOutputs(const std::vector<unsigned>& offsets, const std::vector<int>& levels,
                       const std::string& consumer) override;
    int setValues(const std::vector<int>& levels) override;
    int requestInput(unsigned offset, const std::string&) override;
    int readInput() override;

private:
    FakeGpioChipState& state_;
};

// One FTDI device as the fake USB holds it.
struct FakeFtdiState {
    FtdiDeviceInfo info;
    FtdiSystem::OpenError openError = FtdiSystem::OpenError::None;
    std::string openText; // the library's words for a failed open
    // The 0-based byte whose write fails: a transfer that carries it writes the bytes before it.
    std::optional<std::size_t> failWriteAt;
    std::string writeError = "usb bulk write failed";
    std::string bitbangError; // the library's words when bit-bang mode fails; empty: it works
    int mpsseBase = 60000000; // the MPSSE's base clock; 0: the chip has none (an FT232R)
    std::string mpsseError;   // the library's words when MPSSE mode fails; empty: it works
    // The pins' levels as the test plays them for each pin read (the outputs as last written
    // where it gives nothing); a read fails with readError when it gives nothing at all.
    std::function<std::optional<std::uint8_t>()> pins;
    std::string readError = "usb bulk read failed";

    // What the link did.
    int opens = 0;
    std::optional<std::uint8_t> bitbangMask;
    std::optional<std::uint8_t> mpsseMask;
    std::optional<int> bitbangRate;
    std::vector<std::uint8_t> bytes;        // every byte written, in order
    std::size_t writeCalls = 0;             // the USB transfers that carried them
    std::vector<std::size_t> transferSizes; // the bytes of each transfer
};

class FakeFtdiDevice : public FtdiDevice {
public:
    explicit FakeFtdiDevice(FakeFtdiState& state) : state_(state) {}
    int setBitbang(std::uint8_t outputMask) override;
    int write(std::uint8_t byte) override { return write(std::vector<std::uint8_t>{byte}); }
    int write(const std::vector<std::uint8_t>& bytes) override;
    int setBitbangRate(int baudrate) override;
    int mpsseBaseClock() override { return state_.mpsseBase; }
    int setMpsse(std::uint8_t outputMask) override;
    int readPins(std::uint8_t& pins) override;
    std::string errorText() override { return error_; }

private:
    FakeFtdiState& state_;
    std::string error_;
};

class FakeFtdiSystem : public FtdiSystem {
public:
    std::deque<FakeFtdiState> devices;
    // The PortError the search of the USB raises ("The USB can't be searched: ..."); empty: it
    // finds the devices.
    std::string findError;

    FakeFtdiState& addDevice(UsbId id, const std::string& serial,
                             const std::string& description = "FT232R USB UART");

    std::vector<FtdiDeviceInfo> find(UsbId id) override;

    std::unique_ptr<FtdiDevice> open(const FtdiDeviceInfo& wanted, OpenError& error,
                                     std::string& text) override;
};

// One spidev device as the fake kernel holds it.
struct FakeSpidevState {
    std::string path = "/dev/spidev0.0";
    int openError = 0;                         // errno of opening it; 0: it opens
    int modeError = 0;                         // errno of setting the mode; 0: it takes it
    std::optional<std::uint32_t> clockTaken;   // the clock it takes whatever is asked; none: any
    int clockError = 0;                        // errno of setting the clock; 0: see clockTaken
    std::optional<std::size_t> failTransferAt; // the 0-based transfer that fails
    int transferError = EIO;

    // What the link did.
    int opens = 0;
    bool open = false;
    std::optional<std::uint32_t> mode;
    std::optional<std::uint8_t> bitsPerWord;
    std::uint32_t clockHz = 500000; // the device's clock before the link sets one
    struct Transfer {
        std::vector<std::uint8_t> bytes;
        std::uint32_t hz = 0;
        std::uint32_t mode = 0; // the mode the device was in
    };
    std::vector<Transfer> transfers; // every transfer that went out, in order
    std::size_t transferCalls = 0;
};

class FakeSpidevDevice : public SpidevDevice {
public:
    explicit FakeSpidevDevice(FakeSpidevState& state) : state_(state) { state_.open = true; }
    ~FakeSpidevDevice() override;
    FakeSpidevDevice(const FakeSpidevDevice&) = delete;
    FakeSpidevDevice& operator=(const FakeSpidevDevice&) = delete;

    int setMode(std::uint32_t mode) override;
    int setBitsPerWord(std::uint8_t bits) override;
    int setMaxSpeed(std::uint32_t hz) override;
    int maxSpeed(std::uint32_t& hz) override;
    int transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t hz) override;

private:
    FakeSpidevState& state_;
};

class FakeSpidevSystem : public SpidevSystem {
public:
    std::deque<FakeSpidevState> devices; // a deque: references to a device stay valid

    FakeSpidevState& addDevice(const std::string& path);

    std::unique_ptr<SpidevDevice> open(const std::string& path, int& error) override;

    std::vector<std::string> devicePaths() override;
};

// The words a chip of `width` bits on an SPI bus receives from these transfers: the last bits
// clocked out while its chip select was active, as an SPI mode 3 controller clocks them (most
// significant first). A transfer in another mode, or with the chip select not as `csActiveLow`
// says, gives "mode N" or "chip select" in place of its word, so that a wrong mode shows.
std::vector<std::string> spiWords(const std::vector<FakeSpidevState::Transfer>& transfers,
                                  std::size_t width, bool csActiveLow);

// What a chip on an FTDI chip's MPSSE pins receives from the command bytes written to it, as the
// MPSSE runs them: the words clocked out while the chip select (ADBUS csPin, active high unless
// csActiveLow) was active, each ended when it goes inactive. A command the link has no business
// sending, or bits clocked with the clock idling low, or in another mode than out on the falling
// edge, MSB first, is a fault that ends the reading.
struct MpsseReading {
    std::vector<std::string> words;
    std::optional<unsigned> divisor; // the last clock divisor set
    bool divideBy5Off = false;
    std::string fault; // empty when every byte was understood
};

MpsseReading readMpsse(const std::vector<std::uint8_t>& bytes, unsigned csPin, bool csActiveLow);

// The words a board on the lines receives: the levels turned back into the port's registers and
// clocked through the wire decoder.
std::vector<std::string> decodeLineLevels(const std::vector<std::vector<int>>& sets,
                                          const LineMapping& mapping);
