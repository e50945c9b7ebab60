/*
 * Supplies the local date, the time of day and BIOS-style ticks from the system clock, or from a
 * value tests pin with SetFakeClock until ClearFakeClock. Today and SecondsSinceMidnight check the
 * fake first, so TickCount follows it too; the speaker and delay calls only touch the shared
 * machine state.
 */
#include "platform/clock.h"

#include <ctime>
#include <optional>

#include "platform/machine.h"

namespace korvelt::platform {

namespace {

struct FakeClock {
  Date date;
  double seconds;
};

std::optional<FakeClock>& Fake() {
  static std::optional<FakeClock> fake;
  return fake;
}

}  // namespace

Date Today() {
  if (Fake()) return Fake()->date;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

double SecondsSinceMidnight() {
  if (Fake()) return Fake()->seconds;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

uint32_t TickCount() {
  // 1,573,040 ticks in 86,400 seconds: the BIOS timer's 18.2065 per second.
  const double ticks = SecondsSinceMidnight() * 1573040.0 / 86400.0;
  // At noon, 43,200 s gives 786,520 ticks; the cast drops any fraction.
  return static_cast<uint32_t>(ticks);
}

void SetFakeClock(Date date, double seconds_since_midnight) { Fake() = FakeClock{date, seconds_since_midnight}; }

void ClearFakeClock() { Fake().reset(); }

void Sound(unsigned) { ++internal::M().tones; }
void NoSound() {}
unsigned long ToneCount() { return internal::M().tones; }

void Delay(unsigned ms) {
  if (internal::M().backend) internal::M().backend->Delay(ms);
}

}  // namespace korvelt::platform
