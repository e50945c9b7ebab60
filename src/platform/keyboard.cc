#include "platform/keyboard.h"

#include <deque>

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
  M().keys.pop_front();
  return key;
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

void ShowScreenNow() {
  internal::Machine& m = M();
  if (m.backend) m.backend->Present();
}

void DropWaitingEsc() {
  internal::Machine& m = M();
  if (!m.backend) return;
  m.backend->Poll(false);
  std::deque<uint8_t> kept;
  for (size_t i = 0; i < m.keys.size(); ++i) {
    const uint8_t key = m.keys[i];
    if (key == 0 && i + 1 < m.keys.size()) {  // an extended key: 0, scan code
      kept.push_back(key);
      kept.push_back(m.keys[++i]);
    } else if (key != kKeyEsc) {
      kept.push_back(key);
    }
  }
  m.keys.swap(kept);
}

void FlushKeys() {
  internal::Machine& m = M();
  m.backend->Poll(false);
  m.keys.clear();
}

}  // namespace korvelt::platform
