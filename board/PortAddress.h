#pragma once

#include <cstdint>
#include <string>

// Parallel-port base addresses: the address of a port's data register.

// LPT1, 0x378 (888): the port the program starts with, and the virtual board's.
inline constexpr std::int32_t lpt1Address = 0x378;
// LPT2, 0x278.
inline constexpr std::int32_t lpt2Address = 0x278;

// An I/O address as the user sees it: "0x378" (upper case, at least three digits; a
// negative address shows its 32-bit two's complement, "0xFFFFFFFF").
std::string formatAddress(std::int32_t address);

// The start of every message that says no port answers at an address:
// "There is no parallel port at address 0x3BC". The caller goes on with why, and what to do.
std::string noPortAt(std::int32_t address);
