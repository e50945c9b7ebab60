// The clock: the timer tick count turned into "hh:mm:ss", and the date
// layout setting.
#ifndef KORVELT_SCREEN_TIME_OF_DAY_H_
#define KORVELT_SCREEN_TIME_OF_DAY_H_

#include <cstdint>
#include <string>

namespace korvelt::screen {

inline constexpr double kTicksPerSecond = 18.2065;

// Units of a value given to TimeString.
enum TimeUnit : uint8_t { kHours = 0, kMinutes = 1, kSeconds = 2, kTicks = 3 };

// Value rounded to whole seconds and written hh:mm:ss, each part with at
// least two digits, cut to 8 characters; "  :  :  " for a negative value.
// A unit above 3 counts as seconds.
std::string TimeString(double value, uint8_t unit);

// TimeString of the current tick count.
std::string TimeOfDay();

// Parts of the last conversion.
struct TimeParts {
  int32_t hours = 0, minutes = 0, seconds = 0;
  std::string hours_text, minutes_text, seconds_text;
};
const TimeParts& LastTime();

// DateLayout := layout when 0..6, else 0.
void SetDateLayout(uint8_t layout);

// Start-up: the date layout follows the country layout.
void StartClock();

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_TIME_OF_DAY_H_
