/*
 * Checks that TimeString formats tick, hour, minute and second values to a fixed "hh:mm:ss" text,
 * that LastTime keeps the parts of the latest call as numbers and text, that TimeOfDay reads the
 * platform clock, and that SetDateLayout and StartClock set the shared date layout.
 */
#include "screen/time_of_day.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "screen/headless_fixture.h"

namespace korvelt::screen {
namespace {

using korvelt::testing::HeadlessTest;

class TimeOfDayTest : public HeadlessTest {};

TEST_F(TimeOfDayTest, TimeStringTable) {
  // In the table, 18 ticks make one second and 1092 make one minute, and any negative value gives
  // blank fields. Seconds round at one half, so 59.5 becomes 00:01:00. At 100 hours the text is
  // cut to eight characters.
  struct Case {
    double value;
    uint8_t unit;
    const char* text;
  } cases[] = {
      {0, kTicks, "00:00:00"},       {18, kTicks, "00:00:01"},      {1092, kTicks, "00:01:00"},
      {1.5, kHours, "01:30:00"},     {-1, kTicks, "  :  :  "},      {-0.5, kHours, "  :  :  "},
      {100, kHours, "100:00:0"},     {90.5, kMinutes, "01:30:30"},  {59.4, kSeconds, "00:00:59"},
      {59.5, kSeconds, "00:01:00"},  {86399, kSeconds, "23:59:59"}, {1573030, kTicks, "23:59:59"},
      {1573039, kTicks, "24:00:00"},
  };
  // The value and unit streamed after the check name the failing row.
  for (const Case& c : cases) EXPECT_EQ(TimeString(c.value, c.unit), c.text) << c.value << " unit " << int(c.unit);
}

TEST_F(TimeOfDayTest, LastPartsAreKept) {
  TimeString(100, kHours);
  EXPECT_EQ(LastTime().hours, 100);
  EXPECT_EQ(LastTime().hours_text, "100");
  TimeString(3725, kSeconds);
  EXPECT_EQ(LastTime().hours_text, "01");
  EXPECT_EQ(LastTime().minutes_text, "02");
  EXPECT_EQ(LastTime().seconds_text, "05");
  EXPECT_EQ(LastTime().seconds, 5);
}

TEST_F(TimeOfDayTest, TimeOfDayFromTheTickCount) {
  platform::SetFakeClock({2026, 3, 1}, 9 * 3600 + 5 * 60 + 30);
  EXPECT_EQ(TimeOfDay(), "09:05:30");
}

TEST_F(TimeOfDayTest, SetDateLayoutAndStartUp) {
  SetDateLayout(4);
  EXPECT_EQ(base::Shared().DateLayout, 4);
  // Layouts 7 and 255 are both rejected and reset the layout to 0.
  for (const uint8_t bad : std::initializer_list<uint8_t>{7, 255}) {
    SetDateLayout(bad);
    EXPECT_EQ(base::Shared().DateLayout, 0);
  }
  // StartClock takes its date layout from CountryLayout.
  base::Shared().CountryLayout = 3;
  StartClock();
  EXPECT_EQ(base::Shared().DateLayout, 3);
}

}  // namespace
}  // namespace korvelt::screen
