/*
 * Turns a count of hours, minutes, seconds or timer ticks into hh:mm:ss text, keeping the parts of
 * the last conversion in a static that LastTime exposes; StartClock clears them and sets the date
 * layout.
 */
#include "screen/time_of_day.h"

#include <cmath>

#include "base/base.h"
#include "platform/clock.h"

namespace korvelt::screen {

namespace {

TimeParts& Last() {
  static TimeParts parts;
  return parts;
}

std::string TwoDigits(int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s = "0" + s;
  return s;
}

}  // namespace

std::string TimeString(double value, uint8_t unit) {
  // NaN also gets the blank form.
  if (value < 0 || std::isnan(value)) return "  :  :  ";
  double seconds_real;
  switch (unit) {
    case kHours: seconds_real = value * 3600; break;
    case kMinutes: seconds_real = value * 60; break;
    case kTicks: seconds_real = value / kTicksPerSecond; break;
    default: seconds_real = value; break;
  }
  // Whole seconds, rounded half away from zero; absurd values are capped.
  const double rounded = std::floor(seconds_real + 0.5);
  // 3725.4 seconds rounds to 3725 and splits into 1 h, 2 min, 5 s: "01:02:05".
  int64_t seconds = rounded > 9.0e15 ? int64_t{9000000000000000} : static_cast<int64_t>(rounded);
  const int64_t hours = seconds / 3600;
  seconds -= hours * 3600;
  const int64_t minutes = seconds / 60;
  seconds -= minutes * 60;
  TimeParts& last = Last();
  last.hours = static_cast<int32_t>(hours > INT32_MAX ? INT32_MAX : hours);
  last.minutes = static_cast<int32_t>(minutes);
  last.seconds = static_cast<int32_t>(seconds);
  last.hours_text = TwoDigits(hours);
  last.minutes_text = TwoDigits(minutes);
  last.seconds_text = TwoDigits(seconds);
  std::string text = last.hours_text + ":" + last.minutes_text + ":" + last.seconds_text;
  // Three hour digits push past 8 characters: 360000 seconds gives "100:00:0".
  if (text.size() > 8) text.resize(8);
  return text;
}

std::string TimeOfDay() { return TimeString(platform::TickCount(), kTicks); }

const TimeParts& LastTime() { return Last(); }

void SetDateLayout(uint8_t layout) { base::Shared().DateLayout = layout < base::kLayoutCount ? layout : 0; }

void StartClock() {
  Last() = TimeParts{};
  SetDateLayout(base::Shared().CountryLayout);
}

}  // namespace korvelt::screen
