#include "platform/video.h"

#include "platform/cp437.h"
#include "platform/machine.h"

namespace korvelt::platform {

namespace internal {

Machine& M() {
  static Machine machine;
  return machine;
}

void ResetMachine(Backend* backend, uint8_t video_mode) {
  Machine& m = M();
  for (Cell& c : m.video) c = Cell{' ', 7};
  m.cursor_col = 0;
  m.cursor_row = 0;
  m.video_mode = video_mode;
  m.cursor_shape = video_mode == 7 ? cursor_shape::kMonoOverwrite : cursor_shape::kOverwrite;
  m.window = WindowRect{1, 1, kScreenCols, kScreenRows};
  m.text_attr = 7;
  m.bells = 0;
  m.tones = 0;
  m.key_waits = 0;
  m.keys.clear();
  m.pastes = 0;
  m.paste_open = false;
  m.pastes_dropped = 0;
  m.scan_next = false;
  m.typed = 0;
  m.backend = backend;
}

}  // namespace internal

using internal::M;

Cell* VideoMemory() { return M().video; }

Cell CellOf(char32_t c, uint8_t attr) {
  if (c < 0x80) return Cell{static_cast<uint8_t>(c), attr};
  if (const int b = UnicodeToCp437(c); b >= 0) return Cell{static_cast<uint8_t>(b), attr};
  const bool one_cell = c >= 0xA0 && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
  return Cell{'?', attr, static_cast<char16_t>(one_cell ? c : 0xFFFD)};
}

uint8_t VideoMode() { return M().video_mode; }

void SetCursorPos(int col0, int row0) {
  if (col0 < 0) col0 = 0;
  if (col0 >= kScreenCols) col0 = kScreenCols - 1;
  if (row0 < 0) row0 = 0;
  if (row0 >= kScreenRows) row0 = kScreenRows - 1;
  M().cursor_col = col0;
  M().cursor_row = row0;
}

int CursorCol() { return M().cursor_col; }
int CursorRow() { return M().cursor_row; }

void SetCursorShape(uint16_t shape) { M().cursor_shape = shape; }
uint16_t CursorShape() { return M().cursor_shape; }

bool CursorVisible() {
  const uint16_t s = M().cursor_shape;
  const int start = (s >> 8) & 0x1F;
  const int end = s & 0x1F;
  return (s & 0x2000) == 0 && start <= end;
}

bool CursorIsBlock() {
  const uint16_t s = M().cursor_shape;
  const int start = (s >> 8) & 0x1F;
  const int end = s & 0x1F;
  return end - start + 1 >= 3;
}

}  // namespace korvelt::platform
