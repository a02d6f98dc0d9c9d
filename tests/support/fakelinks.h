#pragma once

// Stand-ins for the GPIO character devices, the FTDI library and the kernel's spidev devices:
// they record what the links ask of them and fail where a test says.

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

    FakeGpioChipState& addChip(const std::string& label, unsigned lines)
    {
        FakeGpioChipState chip;
        chip.name = "gpiochip" + std::to_string(chips.size());
        chip.path = "/dev/" + chip.name;
        chip.label = label;
        chip.lines = lines;
        chips.push_back(chip);
        return chips.back();
    }

    std::vector<std::string> chipPaths() override
    {
        std::vector<std::string> paths;
        for (const FakeGpioChipState& chip : chips)
            paths.push_back(chip.path);
        return paths;
    }

    std::unique_ptr<GpioChip> open(const std::string& path, int& error) override;

    std::string ownerGroup(const std::string& path) override
    {
        const auto found = groups.find(path);
        return found == groups.end() ? "" : found->second;
    }
};

class FakeGpioChip : public GpioChip {
public:
    explicit FakeGpioChip(FakeGpioChipState& state) : state_(state) {}
    ~FakeGpioChip() override { state_.held = false; }

    std::string name() override { return state_.name; }
    std::string label() override { return state_.label; }
    unsigned lineCount() override { return state_.lines; }
    std::optional<std::string> lineConsumer(unsigned offset) override
    {
        const auto found = state_.consumers.find(offset);
        if (found == state_.consumers.end())
            return std::nullopt;
        return found->second;
    }
    int requestOutputs(const std::vector<unsigned>& offsets, const std::vector<int>& levels,
                       const std::string& consumer) override
    {
        if (state_.requestError != 0)
            return -state_.requestError;
        for (unsigned offset : offsets)
            if (state_.consumers.count(offset) != 0)
                return -EBUSY;
        state_.requestedOffsets = offsets;
        state_.requestedLevels = levels;
        state_.requestedConsumer = consumer;
        state_.held = true;
        return 0;
    }
    int setValues(const std::vector<int>& levels) override
    {
        if (state_.failSetAt && *state_.failSetAt == state_.setCalls++)
            return -state_.setError;
        state_.sets.push_back(levels);
        return 0;
    }
    int requestInput(unsigned offset, const std::string&) override
    {
        if (state_.inputRequestError != 0)
            return -state_.inputRequestError;
        if (state_.consumers.count(offset) != 0)
            return -EBUSY;
        state_.inputOffset = offset;
        return 0;
    }
    int readInput() override
    {
        if (!state_.inputOffset)
            return -EINVAL;
        ++state_.inputReads;
        return state_.input ? state_.input() : 0;
    }

private:
    FakeGpioChipState& state_;
};

inline std::unique_ptr<GpioChip> FakeGpioSystem::open(const std::string& path, int& error)
{
    for (FakeGpioChipState& chip : chips) {
        if (chip.path != path)
            continue;
        if (chip.openError != 0) {
            error = chip.openError;
            return nullptr;
        }
        ++chip.opens;
        return std::make_unique<FakeGpioChip>(chip);
    }
    error = ENOENT;
    return nullptr;
}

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
    int setBitbang(std::uint8_t outputMask) override
    {
        if (!state_.bitbangError.empty()) {
            error_ = state_.bitbangError;
            return -1;
        }
        state_.bitbangMask = outputMask;
        return 0;
    }
    int write(std::uint8_t byte) override { return write(std::vector<std::uint8_t>{byte}); }
    int write(const std::vector<std::uint8_t>& bytes) override
    {
        ++state_.writeCalls;
        state_.transferSizes.push_back(bytes.size());
        for (const std::uint8_t byte : bytes) {
            if (state_.failWriteAt && *state_.failWriteAt == state_.bytes.size()) {
                error_ = state_.writeError;
                return -1;
            }
            state_.bytes.push_back(byte);
        }
        return 0;
    }
    int setBitbangRate(int baudrate) override
    {
        state_.bitbangRate = baudrate;
        return 0;
    }
    int mpsseBaseClock() override { return state_.mpsseBase; }
    int setMpsse(std::uint8_t outputMask) override
    {
        if (!state_.mpsseError.empty()) {
            error_ = state_.mpsseError;
            return -1;
        }
        state_.mpsseMask = outputMask;
        return 0;
    }
    int readPins(std::uint8_t& pins) override
    {
        const std::uint8_t written = state_.bytes.empty() ? 0 : state_.bytes.back();
        const std::optional<std::uint8_t> played =
            state_.pins ? state_.pins() : std::optional<std::uint8_t>(written);
        if (!played) {
            error_ = state_.readError;
            return -1;
        }
        pins = *played;
        return 0;
    }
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
                             const std::string& description = "FT232R USB UART")
    {
        FakeFtdiState device;
        device.info.id = id;
        device.info.bus = 1;
        device.info.address = static_cast<int>(devices.size()) + 4;
        device.info.serial = serial;
        device.info.description = description;
        if (id.product == 0x6001)
            device.mpsseBase = 0;
        devices.push_back(device);
        return devices.back();
    }

    std::vector<FtdiDeviceInfo> find(UsbId id) override
    {
        if (!findError.empty())
            throw PortError(findError);
        std::vector<FtdiDeviceInfo> found;
        for (const FakeFtdiState& device : devices) {
            const bool ftdiDefault = device.info.id.vendor == 0x0403;
            if ((id == UsbId{0, 0} && ftdiDefault) || device.info.id == id)
                found.push_back(device.info);
        }
        return found;
    }

    std::unique_ptr<FtdiDevice> open(const FtdiDeviceInfo& wanted, OpenError& error,
                                     std::string& text) override
    {
        for (FakeFtdiState& device : devices) {
            if (device.info.bus != wanted.bus || device.info.address != wanted.address)
                continue;
            if (device.openError != OpenError::None) {
                error = device.openError;
                text = device.openText;
                return nullptr;
            }
            ++device.opens;
            return std::make_unique<FakeFtdiDevice>(device);
        }
        error = OpenError::Other;
        text = "device not found";
        return nullptr;
    }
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
    ~FakeSpidevDevice() override { state_.open = false; }
    FakeSpidevDevice(const FakeSpidevDevice&) = delete;
    FakeSpidevDevice& operator=(const FakeSpidevDevice&) = delete;

    int setMode(std::uint32_t mode) override
    {
        if (state_.modeError != 0)
            return state_.modeError;
        state_.mode = mode;
        return 0;
    }
    int setBitsPerWord(std::uint8_t bits) override
    {
        state_.bitsPerWord = bits;
        return 0;
    }
    int setMaxSpeed(std::uint32_t hz) override
    {
        if (state_.clockError != 0)
            return state_.clockError;
        state_.clockHz = state_.clockTaken ? *state_.clockTaken : hz;
        return 0;
    }
    int maxSpeed(std::uint32_t& hz) override
    {
        hz = state_.clockHz;
        return 0;
    }
    int transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t hz) override
    {
        if (state_.failTransferAt && *state_.failTransferAt == state_.transferCalls++)
            return state_.transferError;
        state_.transfers.push_back({bytes, hz, state_.mode.value_or(0)});
        return 0;
    }

private:
    FakeSpidevState& state_;
};

class FakeSpidevSystem : public SpidevSystem {
public:
    std::deque<FakeSpidevState> devices; // a deque: references to a device stay valid

    FakeSpidevState& addDevice(const std::string& path)
    {
        FakeSpidevState device;
        device.path = path;
        devices.push_back(device);
        return devices.back();
    }

    std::unique_ptr<SpidevDevice> open(const std::string& path, int& error) override
    {
        for (FakeSpidevState& device : devices) {
            if (device.path != path)
                continue;
            if (device.openError != 0) {
                error = device.openError;
                return nullptr;
            }
            ++device.opens;
            return std::make_unique<FakeSpidevDevice>(device);
        }
        error = ENOENT;
        return nullptr;
    }

    std::vector<std::string> devicePaths() override
    {
        std::vector<std::string> paths;
        for (const FakeSpidevState& device : devices)
            paths.push_back(device.path);
        return paths;
    }
};

// The words a chip of `width` bits on an SPI bus receives from these transfers: the last bits
// clocked out while its chip select was active, as an SPI mode 3 controller clocks them (most
// significant first). A transfer in another mode, or with the chip select not as `csActiveLow`
// says, gives "mode N" or "chip select" in place of its word, so that a wrong mode shows.
inline std::vector<std::string> spiWords(const std::vector<FakeSpidevState::Transfer>& transfers,
                                         std::size_t width, bool csActiveLow)
{
    std::vector<std::string> words;
    for (const FakeSpidevState::Transfer& transfer : transfers) {
        const std::uint32_t clockMode =
            transfer.mode & (SpiMode::clockPhase | SpiMode::clockPolarity);
        if (clockMode != (SpiMode::clockPhase | SpiMode::clockPolarity) ||
            (transfer.mode & SpiMode::lsbFirst) != 0) {
            words.push_back("mode " + std::to_string(transfer.mode));
            continue;
        }
        if (((transfer.mode & SpiMode::chipSelectHigh) == 0) != csActiveLow) {
            words.push_back("chip select");
            continue;
        }
        std::string clocked;
        for (std::uint8_t byte : transfer.bytes)
            for (int bit = 7; bit >= 0; --bit)
                clocked += ((byte >> bit) & 1) != 0 ? '1' : '0';
        words.push_back(clocked.size() < width ? clocked : clocked.substr(clocked.size() - width));
    }
    return words;
}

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

inline MpsseReading readMpsse(const std::vector<std::uint8_t>& bytes, unsigned csPin,
                              bool csActiveLow)
{
    MpsseReading reading;
    std::uint8_t pins = 0;
    std::uint8_t direction = 0;
    std::optional<std::string> word; // while the chip select is active
    const auto clocked = [&](const std::string& bits) -> bool {
        if ((direction & Mpsse::clockPin) == 0 || (pins & Mpsse::clockPin) == 0) {
            reading.fault = "bits clocked with the clock idling low";
            return false;
        }
        if (word)
            *word += bits;
        return true;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t command = bytes[i];
        const std::size_t left = bytes.size() - i;
        if (command == Mpsse::divideBy5Off || command == Mpsse::adaptiveOff ||
            command == Mpsse::threePhaseOff || command == Mpsse::loopbackOff) {
            reading.divideBy5Off = reading.divideBy5Off || command == Mpsse::divideBy5Off;
            i += 1;
        } else if (command == Mpsse::clockDivisor && left >= 3) {
            reading.divisor = static_cast<unsigned>(bytes[i + 1] | (bytes[i + 2] << 8));
            i += 3;
        } else if (command == Mpsse::setLowByte && left >= 3) {
            pins = bytes[i + 1];
            direction = bytes[i + 2];
            const bool active = (((pins >> csPin) & 1) != 0) != csActiveLow;
            if (active && !word)
                word = std::string();
            if (!active && word) {
                reading.words.push_back(*word);
                word.reset();
            }
            i += 3;
        } else if (command == Mpsse::bytesOutFallingMsb && left >= 3) {
            const std::size_t count =
                static_cast<std::size_t>(bytes[i + 1] | (bytes[i + 2] << 8)) + 1;
            if (left < 3 + count) {
                reading.fault = "a byte command cut short";
                return reading;
            }
            std::string bits;
            for (std::size_t b = 0; b < count; ++b)
                for (int bit = 7; bit >= 0; --bit)
                    bits += ((bytes[i + 3 + b] >> bit) & 1) != 0 ? '1' : '0';
            if (!clocked(bits))
                return reading;
            i += 3 + count;
        } else if (command == Mpsse::bitsOutFallingMsb && left >= 3) {
            std::string bits;
            for (int bit = 0; bit <= bytes[i + 1] && bit < 8; ++bit)
                bits += ((bytes[i + 2] >> (7 - bit)) & 1) != 0 ? '1' : '0';
            if (bytes[i + 1] > 7 || !clocked(bits)) {
                if (reading.fault.empty())
                    reading.fault = "more than 8 bits in a bit command";
                return reading;
            }
            i += 3;
        } else {
            reading.fault = "command " + std::to_string(command) + " at byte " + std::to_string(i);
            return reading;
        }
    }
    return reading;
}

// The words a board on the lines receives: the levels turned back into the port's registers and
// clocked through the wire decoder.
inline std::vector<std::string> decodeLineLevels(const std::vector<std::vector<int>>& sets,
                                                 const LineMapping& mapping)
{
    WireDecoder decoder(lpt1Address);
    std::vector<std::string> words;
    for (const std::vector<int>& levels : sets) {
        const bool strobePin = (levels[0] != 0) != mapping.strobe.inverted;
        const bool d0 = (levels[1] != 0) != mapping.d0.inverted;
        const bool d5 = (levels[2] != 0) != mapping.d5.inverted;
        // The strobe pin carries the clock bit inverted.
        decoder.write(lpt1Address + WireMap::controlOffset, WireMap::controlValue(!strobePin));
        if (auto word = decoder.write(lpt1Address, WireMap::dataValue(d0, d5)))
            words.push_back(*word);
    }
    return words;
}
