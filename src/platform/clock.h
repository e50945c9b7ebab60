// Time of day, date, and the speaker.
#ifndef KORVELT_PLATFORM_CLOCK_H_
#define KORVELT_PLATFORM_CLOCK_H_

#include <cstdint>

namespace korvelt::platform {

struct Date {
  int year;   // e.g. 2026
  int month;  // 1..12
  int day;    // 1..31
};

// The local date.
Date Today();

// Seconds since local midnight (fractional).
double SecondsSinceMidnight();

// BIOS timer ticks since local midnight: 18.2065 per second, 1,573,040 a day.
uint32_t TickCount();

// Tests pin the clock; ClearFakeClock goes back to the real one.
void SetFakeClock(Date date, double seconds_since_midnight);
void ClearFakeClock();

// Speaker. There is none: tones are counted, never sounded.
void Sound(unsigned hz);
void NoSound();
unsigned long ToneCount();

// Waits ms milliseconds (the headless back end only counts them).
void Delay(unsigned ms);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_CLOCK_H_
