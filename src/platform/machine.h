// Internal to the platform layer: the state of the emulated PC and the
// interface of a back end. Nothing outside src/platform includes this.
#ifndef KORVELT_PLATFORM_MACHINE_H_
#define KORVELT_PLATFORM_MACHINE_H_

#include <cstdint>
#include <deque>

#include "platform/console.h"
#include "platform/video.h"

namespace korvelt::platform::internal {

// A back end shows video memory to the operator and feeds the key queue.
class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the display up to date with video memory and the cursor.
  virtual void Present() = 0;
  // Moves waiting keys into the queue. With wait, blocks until at least one
  // key is queued or a signal is pending.
  virtual void Poll(bool wait) = 0;
  // The program is busy and asks whether a key waits (KeyPressed, PeekKey):
  // look at the input now and then, and bring the display up to date when
  // it is due. Called for every such question, so it must cost next to
  // nothing most of the time.
  virtual void Busy() = 0;
  // Milliseconds of Delay: real waiting or only counting.
  virtual void Delay(unsigned ms) = 0;
};

struct Machine {
  Cell video[kScreenCells];
  int cursor_col = 0;
  int cursor_row = 0;
  uint16_t cursor_shape = cursor_shape::kOverwrite;
  uint8_t video_mode = 3;
  WindowRect window{1, 1, kScreenCols, kScreenRows};
  uint8_t text_attr = 7;
  unsigned long bells = 0;
  unsigned long tones = 0;
  unsigned long key_waits = 0;
  std::deque<uint8_t> keys;  // type-ahead: bytes ready for ReadKey
  bool scan_next = false;    // ReadKey gave the 0 of an extended key last
  char32_t typed = 0;        // TypedCharacter()
  Backend* backend = nullptr;
};

Machine& M();

// Resets video, console, cursor and keys to their power-on state and makes
// backend the active one.
void ResetMachine(Backend* backend, uint8_t video_mode);

}  // namespace korvelt::platform::internal

#endif  // KORVELT_PLATFORM_MACHINE_H_
