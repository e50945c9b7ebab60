// Colours by name, and the palette: the colours the program, its help,
// BROWSE and the demos set by themselves, named by their use. An
// attribute is foreground + 16 x background in the PC's colour order (the
// back ends map that order onto the terminal's).
#ifndef KORVELT_SCREEN_COLOURS_H_
#define KORVELT_SCREEN_COLOURS_H_

#include <cstdint>

namespace korvelt::screen {

enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr uint8_t Attribute(Colour fore, Colour back) { return static_cast<uint8_t>(fore + 16 * back); }

// The SAY and GET colours by their parts, as SetColors takes them and
// GetColors gives them (say.h).
struct ColorParts {
  uint8_t say_fore, say_back, get_fore, get_back;
};

namespace palette {

// The message program, and the demos over the toolkit: text yellow on
// blue, input fields red on light grey.
inline constexpr ColorParts kApplication{kYellow, kBlue, kRed, kLightGrey};
// The help screens: black on light grey throughout.
inline constexpr ColorParts kHelp{kBlack, kLightGrey, kBlack, kLightGrey};

// BROWSE. Its yes-or-no questions on the prompt line: yellow on black, the
// answer black on light grey.
inline constexpr ColorParts kBrowseQuestion{kYellow, kBlack, kBlack, kLightGrey};
// Its fixed colours, on a colour display and on a monochrome one.
inline constexpr uint8_t kBrowseLegend = Attribute(kYellow, kBlack);      // legend, prompt messages
inline constexpr uint8_t kBrowseHeading = Attribute(kBlack, kLightGrey);  // headings, status
inline constexpr uint8_t kBrowseDeletedCell = Attribute(kBlack, kRed);
inline constexpr uint8_t kBrowseDeletedCursor = Attribute(kYellow, kRed);
inline constexpr uint8_t kBrowseDeletedCellMono = Attribute(kDarkGrey, kBlack);
inline constexpr uint8_t kBrowseDeletedCursorMono = Attribute(kLightGrey, kBlack);

}  // namespace palette

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_COLOURS_H_
