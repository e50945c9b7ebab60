#include "screen/cursor.h"

#include "platform/exit.h"
#include "platform/video.h"

namespace korvelt::screen {

namespace {

struct CursorState {
  bool visible = true;
  bool overwrite = true;
  uint16_t start_shape = 0x0607;
};

CursorState& State() {
  static CursorState state;
  return state;
}

bool Mono() { return platform::VideoMode() == 7; }

void PutStartShapeBack() { platform::SetCursorShape(State().start_shape); }

}  // namespace

void StartCursor() {
  State() = CursorState{};
  State().start_shape = ReadCursorShape();
  platform::AddExitProc(PutStartShapeBack);
}

uint16_t ReadCursorShape() {
  const uint16_t shape = platform::CursorShape();
  return Mono() && shape == 0x0607 ? 0x0C0D : shape;
}

void SetCursor(uint16_t shape) {
  platform::SetCursorShape(shape);
  State().visible = true;
}

uint16_t ModeShape() {
  if (State().overwrite) return Mono() ? 0x0C0D : 0x0607;
  return Mono() ? 0x070D : 0x0407;
}

void CursorOn() {
  platform::SetCursorShape(ModeShape());
  State().visible = true;
}

void CursorOff() {
  platform::SetCursorShape(kCursorOff);
  State().visible = false;
}

bool CursorVisibleFlag() { return State().visible; }

bool Overwrite() { return State().overwrite; }
void SetOverwrite(bool on) { State().overwrite = on; }

}  // namespace korvelt::screen
