#include "screen/cells.h"

#include "platform/console.h"
#include "platform/video.h"

namespace korvelt::screen {

using platform::ScreenCells;

void WriteCellsAt(int at, std::string_view text, uint8_t attr) {
  platform::Cell* v = platform::VideoMemory();
  const int cells = ScreenCells();
  for (char c : text) {
    if (at >= 0 && at < cells) v[at] = platform::Cell{static_cast<uint8_t>(c), attr};
    ++at;
  }
}

void WriteCellsAt(int at, std::string_view text, uint8_t attr, const platform::CharTable* chars) {
  if (!chars) return WriteCellsAt(at, text, attr);
  platform::Cell* v = platform::VideoMemory();
  const int cells = ScreenCells();
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (at >= 0 && at < cells)
      v[at] = b < 0x80 ? platform::Cell{b, attr} : platform::CellOf(chars->Char(b), attr);
    ++at;
  }
}

void WriteCharsAt(int at, std::u32string_view chars, uint8_t attr) {
  platform::Cell* v = platform::VideoMemory();
  const int cells = ScreenCells();
  for (char32_t c : chars) {
    if (at >= 0 && at < cells) v[at] = platform::CellOf(c, attr);
    ++at;
  }
}

void WriteText(std::string_view text, int row, int col, uint8_t attr) {
  WriteCellsAt(CellIndex(row, col), text, attr);
}

void SetAttrsAt(int at, int count, uint8_t attr) {
  platform::Cell* v = platform::VideoMemory();
  const int cells = ScreenCells();
  for (int i = 0; i < count; ++i, ++at)
    if (at >= 0 && at < cells) v[at].attr = attr;
}

void SetAttrs(int count, int row, int col, uint8_t attr) {
  SetAttrsAt(CellIndex(row, col), count, attr);
}

int WindowCellIndex(int x, int y) {
  const platform::WindowRect w = platform::CurrentWindow();
  return CellIndex(w.y1 - 1 + y, w.x1 - 1 + x);
}

void PlaceCursorAt(int at) {
  if (at < 0) at = 0;
  if (at >= ScreenCells()) at = ScreenCells() - 1;
  platform::SetCursorPos(at % platform::ScreenCols(), at / platform::ScreenCols());
}

}  // namespace korvelt::screen
