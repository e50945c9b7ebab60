// Internal to the platform layer: the state of the emulated PC and the
// interface of a back end. Nothing outside src/platform includes this.
#ifndef KORVELT_PLATFORM_MACHINE_H_
#define KORVELT_PLATFORM_MACHINE_H_

#include <cstdint>
#include <deque>
#include <string_view>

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
  // key is queued or a signal is pending, or, while Machine::wake_on_resize
  // is set, another screen size is asked for (ScreenResizePending).
  virtual void Poll(bool wait) = 0;
  // The program is busy and asks whether a key waits (KeyPressed, PeekKey):
  // look at the input now and then, and bring the display up to date when
  // it is due. Called for every such question, so it must cost next to
  // nothing most of the time.
  virtual void Busy() = 0;
  // Milliseconds of Delay: real waiting or only counting.
  virtual void Delay(unsigned ms) = 0;
};

// One byte of type-ahead: typed (paste 0) or of the paste numbered paste.
// The scan code scan::kCharacter carries its character.
struct QueuedKey {
  uint8_t byte;
  uint32_t paste;
  char32_t ch = 0;
};

struct Machine {
  // Room for the largest screen, so that a new size never allocates; the
  // first cols x rows cells are the screen. Aligned for block copies.
  alignas(64) Cell video[kMaxScreenCols * kMaxScreenRows];
  int cols = kScreenCols;  // the screen's size
  int rows = kScreenRows;
  int wanted_cols = kScreenCols;  // the size a back end asks for
  int wanted_rows = kScreenRows;
  bool wake_on_resize = false;  // a key wait ends when another size is asked for
  int cursor_col = 0;
  int cursor_row = 0;
  uint16_t cursor_shape = cursor_shape::kOverwrite;
  uint8_t video_mode = 3;
  WindowRect window{1, 1, kScreenCols, kScreenRows};
  uint8_t text_attr = 7;
  unsigned long bells = 0;
  unsigned long tones = 0;
  unsigned long key_waits = 0;
  std::deque<QueuedKey> keys;   // type-ahead: bytes ready for ReadKey
  uint32_t pastes = 0;          // pastes begun; the last one's number
  bool paste_open = false;      // the last paste's end has not come yet
  uint32_t pastes_dropped = 0;  // pastes up to this number are dropped, with what is to come
  bool scan_next = false;       // ReadKey gave the 0 of an extended key last
  char32_t typed = 0;           // TypedCharacter()
  Backend* backend = nullptr;
};

// Inline: the screen's size and cells are looked at for every cell
// address, and a call each time would cost more than the look.
inline Machine& M() {
  static Machine machine;
  return machine;
}

// Puts decoded keys (key_decoder.h: plain bytes, 0 and a scan code, pasted
// text between its markers) into the type-ahead. With keep false the keys
// are dropped, and so is a paste that begins among them, to its end.
void QueueKeys(std::string_view keys, bool keep);

// A back end asks for a screen of cols x rows (held to the limits), taken
// at the next AdoptScreenSize.
void RequestScreenSize(int cols, int rows);

// Resets video (80 x 25), console, cursor and keys to their power-on state
// and makes backend the active one.
void ResetMachine(Backend* backend, uint8_t video_mode);

}  // namespace korvelt::platform::internal

#endif  // KORVELT_PLATFORM_MACHINE_H_
