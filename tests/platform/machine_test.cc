// Memory, clock, printer, cursor and code page: the smaller services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "platform/printer.h"
#include "platform/video.h"

namespace korvelt::platform {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  // Every test of this fixture starts the headless platform before any service below is called.
  void SetUp() override { StartHeadless(); }
};

TEST_F(MachineTest, InjectedAllocationFailureReturnsNothing) {
  // After FailAllocationsAfter(2) the first two allocations (a raw block, then a TryNew) succeed
  // and every later one returns null, TryNew included, while LargestFreeBlock reports 0; passing
  // -1 lifts the limit.
  FailAllocationsAfter(2);
  void* a = TryAllocate(10);
  // TryNew constructs the object from its arguments, so *b reads back 7.
  int* b = TryNew<int>(7);
  void* c = TryAllocate(10);
  EXPECT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(*b, 7);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(TryNew<int>(1), nullptr);
  EXPECT_EQ(LargestFreeBlock(), 0u);
  FailAllocationsAfter(-1);
  void* d = TryAllocate(10);
  EXPECT_NE(d, nullptr);
  EXPECT_GT(LargestFreeBlock(), 0u);
  Release(a);
  Delete(b);
  Release(d);
  // SetLargestFreeBlock fixes the figure LargestFreeBlock reports afterwards.
  SetLargestFreeBlock(5000);
  EXPECT_EQ(LargestFreeBlock(), 5000u);
}

TEST_F(MachineTest, TickCountFollowsTheBiosRate) {
  struct Case {
    double seconds;
    uint32_t ticks;
  } cases[] = {{0, 0}, {1.0, 18}, {60.0, 1092}, {3600.0, 65543}, {86399.999, 1573039}};
  for (const Case& c : cases) {
    // The fake clock takes a date and the seconds since midnight; TickCount is derived from the
    // seconds alone.
    SetFakeClock({2024, 3, 15}, c.seconds);
    EXPECT_EQ(TickCount(), c.ticks) << c.seconds << " s";
  }
  EXPECT_EQ(Today().year, 2024);
  EXPECT_EQ(Today().day, 15);
  // Back on the real clock only ranges can be checked: seconds since midnight lie in [0, 86400).
  ClearFakeClock();
  const Date d = Today();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(SecondsSinceMidnight(), 0.0);
  EXPECT_LT(SecondsSinceMidnight(), 86400.0);
}

TEST_F(MachineTest, PrinterStatusFromTheDevice) {
  // A device path that cannot be opened reads as an I/O error, and a write to it returns a nonzero
  // status (160) rather than 0.
  SetPrinterDevice("/nonexistent/lp0");
  EXPECT_EQ(PrinterStatusByte(), kPrinterIoError) << "no printer: I/O error, not selected";
  EXPECT_EQ(PrinterWrite('x'), 160);
  char path[] = "/tmp/korvelt-lp-XXXXXX";
  // mkstemp creates an empty file to act as the device; only its path is needed, so the descriptor
  // is closed at once.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  SetPrinterDevice(path);
  EXPECT_EQ(PrinterStatusByte(), kPrinterSelected);
  EXPECT_EQ(PrinterWrite('x'), 0);
  EXPECT_EQ(PrinterWrite('y'), 0);
  // The two writes land in the device file in order, two bytes in all; buf is zeroed, so it reads
  // back as the C string "xy".
  FILE* f = std::fopen(path, "r");
  char buf[8] = {};
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 2u);
  std::fclose(f);
  EXPECT_EQ(std::string(buf), "xy");
  // The override replaces the status taken from the device, which would otherwise read
  // kPrinterSelected here.
  SetPrinterStatusOverride(kPrinterIoError | kPrinterPaperOut);
  EXPECT_EQ(PrinterStatusByte(), kPrinterIoError | kPrinterPaperOut);
  unlink(path);
}

TEST_F(MachineTest, CursorShapesFollowTheBiosScanLines) {
  struct Case {
    uint16_t shape;
    bool visible;
    bool block;
  } cases[] = {{0x0607, true, false}, {0x0407, true, true},   {0x0C0D, true, false},
               {0x070D, true, true},  {0x2020, false, false}, {0x2607, false, false}};
  for (const Case& c : cases) {
    SetCursorShape(c.shape);
    EXPECT_EQ(CursorVisible(), c.visible) << std::hex << c.shape;
    if (c.visible) {
      EXPECT_EQ(CursorIsBlock(), c.block) << std::hex << c.shape;
    }
  }
  SetHeadlessMonochrome(true);
  EXPECT_EQ(VideoMode(), 7);
  EXPECT_EQ(CursorShape(), 0x0C0D);
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  // Byte 0 is not in the loop; each byte from 1 to 255 must come back from its Unicode character.
  for (int b = 1; b < 256; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'╔');
  EXPECT_EQ(Cp437ToUnicode(0x10), U'►');
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(UnicodeToCp437(U'ß'), 0xE1);
  // Two characters give the same byte, so the mapping is exact only from the byte side; a
  // character with no byte, such as €, gives -1.
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(Cp437ToUtf8("A\xC9\xCD\xBB"), "A╔═╗");
}

// An attribute holds the foreground in its low nibble and the background in the high one, with
// 0x80 for blink; with colours the PC's blue and red bits trade places for the terminal's, so blue
// 1 becomes 4, red 4 becomes 1 and yellow 14 becomes 11.
TEST(ColourMap, PcAttributesOnColourAndMonochromeTerminals) {
  using internal::MapAttribute;
  using internal::TermStyle;
  struct Case {
    uint8_t attr;
    bool colours, bright;
    // TermStyle is filled in the order fg, bg, bold, blink, reverse, underline, invisible; without
    // bright colours a light foreground becomes its dark one plus bold.
    TermStyle want;
  } cases[] = {
      // yellow (14) on blue (1): the program's normal text
      {0x1E, true, true, {11, 4}},
      {0x1E, true, false, {3, 4, true}},
      // red (4) on light grey (7): the input fields
      {0x74, true, true, {1, 7}},
      {0x07, true, true, {7, 0}},
      {0x30, true, true, {0, 6}},               // black on cyan
      {0x62, true, true, {2, 3}},               // green on brown
      {0x85, true, true, {5, 0, false, true}},  // blinking magenta
      {0x07, false, false, {}},
      // Monochrome: what stood out in colour still stands out. A light
      // background is reverse video whatever the foreground (the input
      // fields, red on light grey; black on cyan; the bar of a pick list).
      {0x70, false, false, {-1, -1, false, false, true}},
      {0x74, false, false, {-1, -1, false, false, true}},
      {0x30, false, false, {-1, -1, false, false, true}},
      {0x2F, false, false, {-1, -1, false, false, true}},
      {0x6E, false, false, {-1, -1, false, false, true}},
      {0x1E, false, false, {-1, -1, true}},  // yellow on blue: bold
      {0x4F, false, false, {-1, -1, true}},  // white on red: bold
      {0x17, false, false, {}},
      {0x19, false, false, {-1, -1, true, false, false, true}},  // light blue: bold, underlined
      {0x0F, false, false, {-1, -1, true}},
      {0x01, false, false, {-1, -1, false, false, false, true}},
      {0x00, false, false, {-1, -1, false, false, false, false, true}},
      {0x88, false, false, {-1, -1, false, true, false, false, true}},
  };
  for (const Case& c : cases) {
    const TermStyle s = MapAttribute(c.attr, c.colours, c.bright);
    // The trace names the failing case, since one loop checks every row of the table.
    SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << int(c.attr) << " colours " << c.colours);
    EXPECT_EQ(s.fg, c.want.fg);
    EXPECT_EQ(s.bg, c.want.bg);
    EXPECT_EQ(s.bold, c.want.bold);
    EXPECT_EQ(s.blink, c.want.blink);
    EXPECT_EQ(s.reverse, c.want.reverse);
    EXPECT_EQ(s.underline, c.want.underline);
    EXPECT_EQ(s.invisible, c.want.invisible);
  }
}

}  // namespace
}  // namespace korvelt::platform
