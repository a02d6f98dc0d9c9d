// The fakes' work, out of line: compiled once here, not again in every test that uses them.

#include "support/fakelinks.h"

// The returned reference is the stored entry, so what a test sets on it later is what open()
// checks. The first chip is gpiochip0, the second gpiochip1.
FakeGpioChipState& FakeGpioSystem::addChip(const std::string& label, unsigned lines)
{
    FakeGpioChipState chip;
    chip.name = "gpiochip" + std::to_string(chips.size());
    chip.path = "/dev/" + chip.name;
    chip.label = label;
    chip.lines = lines;
    chips.push_back(chip);
    return chips.back();
}

std::vector<std::string> FakeGpioSystem::chipPaths()
{
    std::vector<std::string> paths;
    for (const FakeGpioChipState& chip : chips)
        paths.push_back(chip.path);
    return paths;
}

// Touches `error` only on failure: the chip's own openError if set, ENOENT for an unknown path.
// Only an open that succeeds counts in `opens`.
std::unique_ptr<GpioChip> FakeGpioSystem::open(const std::string& path, int& error)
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

std::string FakeGpioSystem::ownerGroup(const std::string& path)
{
    const auto found = groups.find(path);
    return found == groups.end() ? "" : found->second;
}

FakeGpioChip::~FakeGpioChip()
{
    state_.held = false;
}

std::optional<std::string> FakeGpioChip::lineConsumer(unsigned offset)
{
    const auto found = state_.consumers.find(offset);
    if (found == state_.consumers.end())
        return std::nullopt;
    return found->second;
}

int FakeGpioChip::requestOutputs(const std::vector<unsigned>& offsets,
                                 const std::vector<int>& levels, const std::string& consumer)
{
    if (state_.requestError != 0)
        return -state_.requestError;
    // Every offset is checked before anything is stored, so a refused request leaves the record of
    // the one before it, and `held`, as they were.
    for (unsigned offset : offsets)
        if (state_.consumers.count(offset) != 0)
            return -EBUSY;
    state_.requestedOffsets = offsets;
    state_.requestedLevels = levels;
    state_.requestedConsumer = consumer;
    state_.held = true;
    return 0;
}

int FakeGpioChip::setValues(const std::vector<int>& levels)
{
    // The call count moves only while failSetAt is set. The failing call uses up its index too, so
    // the next one goes through.
    if (state_.failSetAt && *state_.failSetAt == state_.setCalls++)
        return -state_.setError;
    state_.sets.push_back(levels);
    return 0;
}

int FakeGpioChip::requestInput(unsigned offset, const std::string&)
{
    if (state_.inputRequestError != 0)
        return -state_.inputRequestError;
    if (state_.consumers.count(offset) != 0)
        return -EBUSY;
    state_.inputOffset = offset;
    return 0;
}

// Needs a successful requestInput first, otherwise it gives EINVAL. Without an input function the
// line reads as a steady 0.
int FakeGpioChip::readInput()
{
    if (!state_.inputOffset)
        return -EINVAL;
    ++state_.inputReads;
    return state_.input ? state_.input() : 0;
}

int FakeFtdiDevice::setBitbang(std::uint8_t outputMask)
{
    if (!state_.bitbangError.empty()) {
        error_ = state_.bitbangError;
        return -1;
    }
    state_.bitbangMask = outputMask;
    return 0;
}

int FakeFtdiDevice::write(const std::vector<std::uint8_t>& bytes)
{
    ++state_.writeCalls;
    state_.transferSizes.push_back(bytes.size());
    for (const std::uint8_t byte : bytes) {
        // failWriteAt indexes all the bytes stored so far, not those of this call. With 3 stored
        // and failWriteAt 5, a write of 4 keeps two and fails on the third, though transferSizes
        // still lists 4. The stored count then stands still, so a repeated write fails again.
        if (state_.failWriteAt && *state_.failWriteAt == state_.bytes.size()) {
            error_ = state_.writeError;
            return -1;
        }
        state_.bytes.push_back(byte);
    }
    return 0;
}

int FakeFtdiDevice::setBitbangRate(int baudrate)
{
    state_.bitbangRate = baudrate;
    return 0;
}

int FakeFtdiDevice::setMpsse(std::uint8_t outputMask)
{
    if (!state_.mpsseError.empty()) {
        error_ = state_.mpsseError;
        return -1;
    }
    state_.mpsseMask = outputMask;
    return 0;
}

// The pins read back the last byte written, or 0 before the first, unless a pins function is set.
// Its nullopt means a failed read, which leaves `pins` untouched.
int FakeFtdiDevice::readPins(std::uint8_t& pins)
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

FakeFtdiState& FakeFtdiSystem::addDevice(UsbId id, const std::string& serial,
                                         const std::string& description)
{
    FakeFtdiState device;
    device.info.id = id;
    device.info.bus = 1;
    // open() finds a device by bus and address alone, so each needs its own address: the first
    // gets 4, the second 5.
    device.info.address = static_cast<int>(devices.size()) + 4;
    device.info.serial = serial;
    device.info.description = description;
    if (id.product == 0x6001)
        device.mpsseBase = 0;
    devices.push_back(device);
    return devices.back();
}

std::vector<FtdiDeviceInfo> FakeFtdiSystem::find(UsbId id)
{
    if (!findError.empty())
        throw PortError(findError);
    std::vector<FtdiDeviceInfo> found;
    for (const FakeFtdiState& device : devices) {
        const bool ftdiDefault = device.info.id.vendor == 0x0403;
        // The id 0:0 asks for any product of vendor 0x0403; another id has to match as a whole.
        if ((id == UsbId{0, 0} && ftdiDefault) || device.info.id == id)
            found.push_back(device.info);
    }
    return found;
}

std::unique_ptr<FtdiDevice> FakeFtdiSystem::open(const FtdiDeviceInfo& wanted, OpenError& error,
                                                 std::string& text)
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

FakeSpidevDevice::~FakeSpidevDevice()
{
    state_.open = false;
}

int FakeSpidevDevice::setMode(std::uint32_t mode)
{
    if (state_.modeError != 0)
        return state_.modeError;
    state_.mode = mode;
    return 0;
}

int FakeSpidevDevice::setBitsPerWord(std::uint8_t bits)
{
    state_.bitsPerWord = bits;
    return 0;
}

int FakeSpidevDevice::setMaxSpeed(std::uint32_t hz)
{
    if (state_.clockError != 0)
        return state_.clockError;
    // clockTaken plays a driver that settles on another speed than the one asked for, which
    // maxSpeed then reports.
    state_.clockHz = state_.clockTaken ? *state_.clockTaken : hz;
    return 0;
}

int FakeSpidevDevice::maxSpeed(std::uint32_t& hz)
{
    hz = state_.clockHz;
    return 0;
}

int FakeSpidevDevice::transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t hz)
{
    if (state_.failTransferAt && *state_.failTransferAt == state_.transferCalls++)
        return state_.transferError;
    // The mode is kept with each transfer because setMode may change it in between; a mode never
    // set is recorded as 0.
    state_.transfers.push_back({bytes, hz, state_.mode.value_or(0)});
    return 0;
}

FakeSpidevState& FakeSpidevSystem::addDevice(const std::string& path)
{
    FakeSpidevState device;
    device.path = path;
    devices.push_back(device);
    return devices.back();
}

std::unique_ptr<SpidevDevice> FakeSpidevSystem::open(const std::string& path, int& error)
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

std::vector<std::string> FakeSpidevSystem::devicePaths()
{
    std::vector<std::string> paths;
    for (const FakeSpidevState& device : devices)
        paths.push_back(device.path);
    return paths;
}

// Gives one entry per transfer. A transfer with wrong settings yields a text in place of its bits,
// so a comparison with the expected words fails and shows the reason.
std::vector<std::string> spiWords(const std::vector<FakeSpidevState::Transfer>& transfers,
                                  std::size_t width, bool csActiveLow)
{
    std::vector<std::string> words;
    for (const FakeSpidevState::Transfer& transfer : transfers) {
        // Both flags together mean SPI mode 3: the clock idles high and the data is sampled on its
        // rising edge.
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
        // Transfers are whole bytes, so the padding comes first: at width 21, three bytes lose
        // their first 3 bits of 24. A transfer that is too short stays short.
        words.push_back(clocked.size() < width ? clocked : clocked.substr(clocked.size() - width));
    }
    return words;
}

// Walks the command stream, carrying pin levels and directions from one command to the next. A
// word opens when the chip select goes active and is listed when it goes inactive, so one still
// open at the end is left out. The first fault ends the reading but keeps the words before it.
MpsseReading readMpsse(const std::vector<std::uint8_t>& bytes, unsigned csPin, bool csActiveLow)
{
    MpsseReading reading;
    std::uint8_t pins = 0;
    std::uint8_t direction = 0;
    std::optional<std::string> word; // while the chip select is active
    // The clock pin must be an output standing high, or the first falling edge would be missing.
    // Bits clocked while the chip select is inactive raise no fault but join no word.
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
            // With csActiveLow a low pin is active. Only a change opens or closes a word, so
            // setting the other pins in mid-word doesn't split it.
            const bool active = (((pins >> csPin) & 1) != 0) != csActiveLow;
            if (active && !word)
                word = std::string();
            if (!active && word) {
                reading.words.push_back(*word);
                word.reset();
            }
            i += 3;
        } else if (command == Mpsse::bytesOutFallingMsb && left >= 3) {
            // The stream carries the length less one, low byte first: 0x02, 0x00 means 3 bytes, so
            // the whole command takes 6.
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
            // The length is again one less: 4 means five bits, taken from the top down. The bound
            // of 8 keeps the shift from going negative.
            for (int bit = 0; bit <= bytes[i + 1] && bit < 8; ++bit)
                bits += ((bytes[i + 2] >> (7 - bit)) & 1) != 0 ? '1' : '0';
            // The length is tested first, so an overlong command adds no bits. A fault still empty
            // here means that clocked() didn't refuse.
            if (bytes[i + 1] > 7 || !clocked(bits)) {
                if (reading.fault.empty())
                    reading.fault = "more than 8 bits in a bit command";
                return reading;
            }
            i += 3;
        } else {
            // A known three-byte command with fewer than three bytes left ends up here too.
            reading.fault = "command " + std::to_string(command) + " at byte " + std::to_string(i);
            return reading;
        }
    }
    return reading;
}

// Turns each set of line levels back into two port writes, so the port's own decoder can read it.
// A set needs at least three levels, in the order strobe, d0, d5.
std::vector<std::string> decodeLineLevels(const std::vector<std::vector<int>>& sets,
                                          const LineMapping& mapping)
{
    WireDecoder decoder(lpt1Address);
    std::vector<std::string> words;
    for (const std::vector<int>& levels : sets) {
        // Undoes the line's inversion: level 1 on an inverted strobe line means the pin is low,
        // which makes the clock bit 1.
        const bool strobePin = (levels[0] != 0) != mapping.strobe.inverted;
        const bool d0 = (levels[1] != 0) != mapping.d0.inverted;
        const bool d5 = (levels[2] != 0) != mapping.d5.inverted;
        // The strobe pin carries the clock bit inverted.
        decoder.write(lpt1Address + WireMap::controlOffset, WireMap::controlValue(!strobePin));
        // The control write goes first, so the decoder sees this set's clock level before its
        // data; only the data write's result is collected.
        if (auto word = decoder.write(lpt1Address, WireMap::dataValue(d0, d5)))
            words.push_back(*word);
    }
    return words;
}
