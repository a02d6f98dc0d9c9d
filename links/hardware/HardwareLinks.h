#pragma once

#include <memory>

class FtdiSystem;
class GpioSystem;

// The links' real libraries: libgpiod for the GPIO character devices, libftdi1 for FTDI chips.
// Only the programs link these; the tests build the links on fakes.
std::shared_ptr<GpioSystem> makeGpiodSystem();
std::shared_ptr<FtdiSystem> makeLibFtdiSystem();
