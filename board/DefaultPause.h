#pragma once

// The pause before and after each clock pulse that the board was designed for, in milliseconds:
// the shift procedure's default (ShiftDriver::defaultPauseMilliseconds) and the settings'.
inline constexpr int defaultPauseMs = 10;
