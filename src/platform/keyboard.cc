#include "platform/keyboard.h"

#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace korvelt::platform {

using internal::M;

uint8_t WaitForKey() {
  internal::Machine& m = M();
  while (m.keys.empty()) {
    ServicePendingSignal();
    ++m.key_waits;
    m.backend->Present();
    m.backend->Poll(true);
    ServicePendingSignal();
  }
  return m.keys.front();
}

uint8_t ReadKey() {
  const uint8_t key = WaitForKey();
  internal::Machine& m = M();
  m.keys.pop_front();
  const bool scan = m.scan_next;
  m.scan_next = !scan && key == 0;
  m.typed = 0;
  if (scan && key == scan::kCharacter) {
    // The character behind it, queued with it as one key.
    for (int i = 0; i < 3 && !m.keys.empty(); ++i) {
      m.typed = (m.typed << 8) | m.keys.front();
      m.keys.pop_front();
    }
  } else if (!scan && key >= 0x80) {
    m.typed = Cp437ToUnicode(key);
  }
  return key;
}

char32_t TypedCharacter() { return M().typed; }

char32_t WaitingCharacter() {
  if (!KeyPressed()) return 0;
  const std::deque<uint8_t>& k = M().keys;
  if (M().scan_next) return 0;  // the waiting byte is a scan code
  if (k[0] >= 0x80) return Cp437ToUnicode(k[0]);
  if (k[0] != 0 || k.size() < 5 || k[1] != scan::kCharacter) return 0;
  return static_cast<char32_t>(k[2]) << 16 | static_cast<char32_t>(k[3]) << 8 | k[4];
}

bool KeyPressed() {
  internal::Machine& m = M();
  // Work done before any console is up (a tool preparing its files) has
  // no keyboard to look at.
  if (m.keys.empty() && m.backend) m.backend->Busy();
  return !m.keys.empty();
}

int PeekKey() {
  return KeyPressed() ? M().keys.front() : -1;
}

void FlushKeys() {
  internal::Machine& m = M();
  m.backend->Poll(false);
  m.keys.clear();
  m.scan_next = false;
}

}  // namespace korvelt::platform
