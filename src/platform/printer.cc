/*
 * Reads and writes the printer device through two function-local settings, the device path and a
 * pinned status byte, that tests change between calls. The status opens the device without
 * blocking, translates the port's status register into BIOS bits and closes it again. Each write
 * opens, writes one byte and closes, so a new path takes effect at the next character.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_numbers.h"

namespace korvelt::platform {

namespace {

std::string& DevicePath() {
  static std::string path = "/dev/lp0";
  return path;
}

int& StatusOverride() {
  static int status = -1;
  return status;
}

}  // namespace

void SetPrinterDevice(const std::string& path) { DevicePath() = path; }

void SetPrinterStatusOverride(int status_byte) { StatusOverride() = status_byte; }

uint8_t PrinterStatusByte() {
  // Any value from 0 up is returned in place of the device's status; -1, the default, reads the
  // device.
  if (StatusOverride() >= 0) return static_cast<uint8_t>(StatusOverride());
  const int fd = open(DevicePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kPrinterIoError;  // no printer: I/O error, not selected
  // A device that opens but is no character device, or whose status cannot be read (a regular
  // file, for one), stays plain "selected", a ready printer.
  uint8_t bios = kPrinterSelected;
  struct stat st {};
  int lp = 0;
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ioctl(fd, LPGETSTATUS, &lp) == 0) {
    // The port's status register: ERROR is active low, SELECT and PAPER OUT
    // active high.
    bios = 0;
    if (!(lp & LP_PERRORP)) bios |= kPrinterIoError;
    if (lp & LP_PSELECD) bios |= kPrinterSelected;
    if (lp & LP_POUTPA) bios |= kPrinterPaperOut;
  }
  close(fd);
  return bios;
}

int PrinterWrite(uint8_t ch) {
  const int fd = open(DevicePath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return kErrDeviceWrite;
  const bool ok = write(fd, &ch, 1) == 1;
  close(fd);
  // A short or failed write gives the same fault as a device that will not open.
  return ok ? 0 : kErrDeviceWrite;
}

}  // namespace korvelt::platform
