/*
 * Keeps the cursor's visible flag, the editing mode and the shape found at start in one static
 * state. Every change of visibility goes through SetCursor, CursorOn or CursorOff, so the flag
 * follows the shape last set.
 */
#include "screen/cursor.h"

#include "platform/exit.h"
#include "platform/video.h"

namespace korvelt::screen {

namespace {

namespace shapes = platform::cursor_shape;

struct CursorState {
  bool visible = true;
  bool overwrite = true;
  uint16_t start_shape = shapes::kOverwrite;
};

CursorState& State() {
  static CursorState state;
  return state;
}

// BIOS mode 7 is the monochrome display.
bool Mono() { return platform::VideoMode() == 7; }

void PutStartShapeBack() { platform::SetCursorShape(State().start_shape); }

}  // namespace

void StartCursor() {
  // The reset comes first; done afterwards it would overwrite the recorded shape with the default.
  State() = CursorState{};
  State().start_shape = ReadCursorShape();
  // The exit procedure sets the recorded start shape again when the program ends.
  platform::AddExitProc(PutStartShapeBack);
}

uint16_t ReadCursorShape() {
  const uint16_t shape = platform::CursorShape();
  // The colour start shape read on a monochrome screen is reported as the monochrome one, so
  // saving it and setting it back gives the monochrome shape.
  return Mono() && shape == shapes::kOverwrite ? shapes::kMonoOverwrite : shape;
}

void SetCursor(uint16_t shape) {
  platform::SetCursorShape(shape);
  State().visible = true;
}

uint16_t ModeShape() {
  if (State().overwrite) return Mono() ? shapes::kMonoOverwrite : shapes::kOverwrite;
  return Mono() ? shapes::kMonoInsert : shapes::kInsert;
}

void CursorOn() {
  platform::SetCursorShape(ModeShape());
  State().visible = true;
}

void CursorOff() {
  platform::SetCursorShape(shapes::kHidden);
  State().visible = false;
}

bool CursorVisibleFlag() { return State().visible; }

bool Overwrite() { return State().overwrite; }
void SetOverwrite(bool on) { State().overwrite = on; }

}  // namespace korvelt::screen
