// The engine's text output device: whatever is written to it is copied to
// up to three destinations, the console, the printer and an alternate text
// file, each behind its own switch (all off at start: the device then
// discards). Printer readiness is checked before each character goes to the
// printer; while it is not ready a waiting message stands on the top screen
// row, and Esc ends the program.
//
// The engine has no operation that opens the alternate file or sets the
// switches: a program that uses the device opens AltFile itself (a handle
// from platform::OpenFile), sets AltFileName and AltFileOpen, and sets the
// switches in Db().Output directly.
#ifndef KORVELT_DB_OUTPUT_DEVICE_H_
#define KORVELT_DB_OUTPUT_DEVICE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt::db {

inline constexpr size_t kOutputBufferSize = 128;

struct OutputDeviceState {
  bool Open = false;           // opened for writing by the engine's start-up
  std::string Buffer;          // at most kOutputBufferSize characters
  bool ConsoleEcho = false;    // copy to the standard output (the console)
  bool PrinterOutput = false;  // copy to the printer
  bool AltOutput = false;      // copy to the alternate file
  int AltFile = -1;            // handle of the alternate file
  std::string AltFileName;
  bool AltFileOpen = false;  // the engine's exit closes it
};

// Printer status values.
inline constexpr uint8_t kPrinterReady = 16;
inline constexpr uint8_t kPrinterNotSelected = 0;
inline constexpr uint8_t kPrinterPaperOut = 32;
inline constexpr uint8_t kPrinterNotSelectedOrPaperOut = 64;

// From the BIOS-style status byte of the first port: selected and no I/O
// error 16; I/O error and not out of paper 0; I/O error and out of paper 32;
// anything else 64.
uint8_t PrinterStatus();

// Returns at once when the printer is ready. Otherwise shows the reason and
// " Waiting for printer, or press ESC to abort." on screen row 1 and waits
// until it is ready (the cursor goes back) or Esc is pressed: then error
// 160, "Program Aborted by User due to Printer Error.", and the program
// ends whatever HaltOnError says.
void PrinterWait();

// Text-file operations on the device. Each write ends by copying the buffer
// out (also whenever it fills).
void OutputWrite(std::string_view text);
void OutputWriteLn(std::string_view text = {});

// Start-up and exit of the engine open and close the device; closing copies
// out what is buffered and closes the alternate file when it is open.
void OpenOutputDevice();
void CloseOutputDevice();

}  // namespace korvelt::db

#endif  // KORVELT_DB_OUTPUT_DEVICE_H_
