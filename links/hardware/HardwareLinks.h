#pragma once

#include <memory>

class FtdiSystem;
class GpioSystem;
class SpidevSystem;

// The links' real libraries: libgpiod for the GPIO character devices, libftdi1 for FTDI chips, the
// kernel's spidev for SPI devices.
// Only the programs link these; the tests build the links on fakes.
std::shared_ptr<GpioSystem> makeGpiodSystem();
std::shared_ptr<FtdiSystem> makeLibFtdiSystem();
// The kernel's spidev devices, through their ioctls.
std::shared_ptr<SpidevSystem> makeKernelSpidevSystem();
