#pragma once

#include "board/Wires.h"
#include "links/FtdiLink.h"
#include "links/LinkChoice.h"
#include "links/MpsseCommands.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinkKind;

// The ids an MPSSE link tries in turn when none is given: FT232H, FT2232H, FT4232H.
const std::vector<UsbId>& defaultMpsseIds();

// The command bytes of one word: the chip select active, the bits clocked out on SK and DO
// (whole bytes, then the rest as bits, so the chip gets exactly its bits), the chip select
// inactive. The clock idles high and the data changes on its falling edge, so the chip takes
// each bit on the rising one, as on the board connector (SPI mode 3). csPin is the chip select's
// ADBUS pin, active high unless csActiveLow.
std::vector<std::uint8_t> mpsseWordCommands(const std::string& bits, unsigned csPin,
                                            bool csActiveLow);

// A link that sends each word through an FTDI chip's MPSSE: the whole word in one USB write.
// The adapter is taken at the first word (as the bit-bang link takes it: the same discovery
// and messages), put in MPSSE mode and its clock set; after a failed write it is let go, and
// the next word takes it again.
class MpsseLink : public BoardLink, private WordLink {
public:
    MpsseLink(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec);

    Wires* wiresAt(std::int32_t baseAddress) override;
    WordLink* wordLink() override;

private:
    void sendWord(const std::string& bits) override;
    void open();

    std::shared_ptr<FtdiSystem> system_;
    LinkChoice spec_;
    std::unique_ptr<FtdiDevice> device_;
    std::string title_;
};

// The clock when the link's text gives none, and the chip select's pin (ADBUS3).
inline constexpr std::uint32_t defaultMpsseClockHz = 1000000;
inline constexpr unsigned defaultMpsseCsPin = 3;

// The row of the MPSSE link: mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!].
const LinkKind& mpsseLinkKind();
