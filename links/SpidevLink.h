#pragma once

#include "board/Wires.h"
#include "links/LinkChoice.h"
#include "links/SpidevSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinkKind;

// The SPI mode that gives the chip the board connector's wire protocol: the clock (connector
// pin 1, nStrobe) idles high and the chip takes each bit on its rising edge, so polarity 1 and
// phase 1 (SPI mode 3); the framing (pin 7, LE) is high around the word, so the chip select is
// active high, or low with `framingInverted`. Most significant bit first.
std::uint32_t spidevModeFor(bool framingInverted);

// The bytes of a word of bits ('0' and '1', the first one clocked first): whole bytes, most
// significant bit first, with as many 0 bits ahead of the word's as make its length a multiple
// of 8. The chip shifts those out as the word's own come in, so it holds exactly the word when
// the chip select ends.
std::vector<std::uint8_t> spiBytesOf(const std::string& bits);

// A clock in words: "1 MHz", "400 kHz", "1234567 Hz".
std::string clockText(std::uint32_t hz);

// A link that sends each word as one SPI transfer on a spidev device. The device is opened and
// set up (the mode, 8 bits a word, the clock) at the first word and kept until the link is
// destroyed; after a failed transfer it is closed, and the next word opens it again.
class SpidevLink : public BoardLink, private WordLink {
public:
    SpidevLink(std::shared_ptr<SpidevSystem> system, const LinkChoice& spec);

    Wires* wiresAt(std::int32_t baseAddress) override;
    WordLink* wordLink() override;

private:
    void sendWord(const std::string& bits) override;
    void open();

    std::shared_ptr<SpidevSystem> system_;
    LinkChoice spec_;
    std::unique_ptr<SpidevDevice> device_;
};

// The SPI clock when the link's text gives none.
inline constexpr std::uint32_t defaultSpiClockHz = 1000000;

// The row of the spidev link: spidev:/dev/spidevB.C[:hz=N][:cs=!].
const LinkKind& spidevLinkKind();
