#pragma once

#include "links/GpioSystem.h"
#include "links/LineLink.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LinkKind;

// Three lines of a gpiochip, and a fourth as the MUXOUT input when the mapping has one. CHIP is the chip's name ("gpiochip0"), its number ("0"), the path
// of its device file ("/dev/gpiochip0") or its label ("pinctrl-bcm2711").
class GpioLineDevice : public LineDevice {
public:
    GpioLineDevice(std::shared_ptr<GpioSystem> system, std::string chip, LineMapping mapping,
                   std::optional<LinkLine> muxout = {});

    void open(const LineLevels& levels) override;
    void set(const LineLevels& levels) override;
    void close() override;
    std::optional<bool> readInput() override;

private:
    std::unique_ptr<GpioChip> lookUp();

    std::shared_ptr<GpioSystem> system_;
    std::string chip_;
    LineMapping mapping_;
    std::optional<LinkLine> muxout_;
    std::unique_ptr<GpioChip> opened_;
};

// The row of the GPIO link: gpio:CHIP:strobe=N,d0=N,d5=N.
const LinkKind& gpioLinkKind();
