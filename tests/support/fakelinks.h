#pragma once

// Stand-ins for the GPIO character devices and the FTDI library: they record what the links
// ask of them and fail where a test says.

#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "convert/PortAddress.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"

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
    std::string openText;                   // the library's words for a failed open
    std::optional<std::size_t> failWriteAt; // the 0-based write that fails
    std::string writeError = "usb bulk write failed";
    std::string bitbangError; // the library's words when bit-bang mode fails; empty: it works
    // The pins' levels as the test plays them for each pin read (the outputs as last written
    // where it gives nothing); a read fails with readError when it gives nothing at all.
    std::function<std::optional<std::uint8_t>()> pins;
    std::string readError = "usb bulk read failed";

    // What the link did.
    int opens = 0;
    std::optional<std::uint8_t> bitbangMask;
    std::vector<std::uint8_t> bytes; // every byte written, in order
    std::size_t writeCalls = 0;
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
    int write(std::uint8_t byte) override
    {
        if (state_.failWriteAt && *state_.failWriteAt == state_.writeCalls++) {
            error_ = state_.writeError;
            return -1;
        }
        state_.bytes.push_back(byte);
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

    FakeFtdiState& addDevice(UsbId id, const std::string& serial,
                             const std::string& description = "FT232R USB UART")
    {
        FakeFtdiState device;
        device.info.id = id;
        device.info.bus = 1;
        device.info.address = static_cast<int>(devices.size()) + 4;
        device.info.serial = serial;
        device.info.description = description;
        devices.push_back(device);
        return devices.back();
    }

    std::vector<FtdiDeviceInfo> find(UsbId id) override
    {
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
