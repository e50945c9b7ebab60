// A machine in its power-on state for each test: headless back end, shared
// state and screen services at their start values.
#ifndef KORVELT_TESTS_SCREEN_HEADLESS_FIXTURE_H_
#define KORVELT_TESTS_SCREEN_HEADLESS_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "base/base.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace korvelt::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(0); }

  // Every unit started again with the given country layout.
  static void Restart(uint8_t country_layout) {
    platform::StartHeadless();
    base::StartBase();
    base::Shared().CountryLayout = country_layout;
    screen::StartScreen();
  }

  // Fills the screen with a pattern of characters and attributes that no
  // drawing of the system produces by chance.
  static void FillPattern() {
    for (int i = 0; i < platform::ScreenCells(); ++i)
      platform::VideoMemory()[i] = platform::Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(1 + i % 13)};
  }

  static platform::Cell CellAt(int col0, int row0) { return platform::VideoCell(col0, row0); }
};

inline bool SameCells(const platform::Cell& a, const platform::Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

}  // namespace korvelt::testing

#endif  // KORVELT_TESTS_SCREEN_HEADLESS_FIXTURE_H_
