// The printer port, as far as the system offers one (/dev/lp0 by default).
#ifndef KORVELT_PLATFORM_PRINTER_H_
#define KORVELT_PLATFORM_PRINTER_H_

#include <cstdint>
#include <string>

namespace korvelt::platform {

// BIOS printer status bits of the first port.
inline constexpr uint8_t kPrinterIoError = 0x08;
inline constexpr uint8_t kPrinterSelected = 0x10;
inline constexpr uint8_t kPrinterPaperOut = 0x20;

// Status byte derived from the printer device: a missing or unusable device
// reads as "I/O error, not selected".
uint8_t PrinterStatusByte();

// Writes one character to the printer device. Returns 0, or 160 (device
// write fault) when it cannot be written.
int PrinterWrite(uint8_t ch);

// Tests point the port at another device or file (a regular file reads as
// a ready printer), or pin the status byte (-1 ends the pinning).
void SetPrinterDevice(const std::string& path);
void SetPrinterStatusOverride(int status_byte);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_PRINTER_H_
