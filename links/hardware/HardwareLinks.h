#pragma once

#include <memory>
#include <string>

class FtdiSystem;
class GpioSystem;
class SpidevSystem;

// The links' real libraries: libgpiod for the GPIO character devices, libftdi1 for FTDI chips, the
// kernel's spidev for SPI devices.
// Only the programs link these; the tests build the links on fakes.
// The two libraries are loaded by their sonames when a link first needs them (SharedLibrary), so
// the program starts without them; a link whose library can't be loaded raises PortError saying
// which library and package it needs. The sonames are those of the API these files are written
// for (libgpiod's v1, libftdi1 on libusb-1.0); another can be given to try a missing library.
std::shared_ptr<GpioSystem> makeGpiodSystem(const std::string& soname = "libgpiod.so.2");
std::shared_ptr<FtdiSystem> makeLibFtdiSystem(const std::string& soname = "libftdi1.so.2",
                                              const std::string& usbSoname = "libusb-1.0.so.0");
// The kernel's spidev devices, through their ioctls.
std::shared_ptr<SpidevSystem> makeKernelSpidevSystem();
