#include "platform/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/exit.h"
#include "platform/key_decoder.h"
#include "platform/machine.h"

namespace korvelt::platform {

using internal::M;

namespace {

// Drops pasted bytes at the front of the queue, and the rest of their
// paste with them.
void DropLeadingPaste(internal::Machine& m) {
  while (!m.keys.empty() && m.keys.front().paste != 0) {
    m.pastes_dropped = std::max(m.pastes_dropped, m.keys.front().paste);
    m.keys.pop_front();
  }
}

// One wait for the back end to queue something.
void WaitOnce(internal::Machine& m) {
  ServicePendingSignal();
  ++m.key_waits;
  m.backend->Present();
  m.backend->Poll(true);
  ServicePendingSignal();
}

}  // namespace

uint8_t WaitForKey() {
  internal::Machine& m = M();
  for (DropLeadingPaste(m); m.keys.empty(); DropLeadingPaste(m)) WaitOnce(m);
  return m.keys.front().byte;
}

uint8_t ReadKey() {
  const uint8_t key = WaitForKey();
  M().keys.pop_front();
  return key;
}

FieldKey ReadFieldKey() {
  internal::Machine& m = M();
  while (m.keys.empty()) WaitOnce(m);
  const internal::QueuedKey key = m.keys.front();
  m.keys.pop_front();
  return FieldKey{key.byte, key.paste != 0};
}

void DropPaste() {
  internal::Machine& m = M();
  std::erase_if(m.keys, [](const internal::QueuedKey& k) { return k.paste != 0; });
  m.pastes_dropped = m.pastes;
}

bool KeyPressed() {
  internal::Machine& m = M();
  DropLeadingPaste(m);
  // Work done before any console is up (a tool preparing its files) has
  // no keyboard to look at.
  if (m.keys.empty() && m.backend) {
    m.backend->Busy();
    DropLeadingPaste(m);
  }
  return !m.keys.empty();
}

int PeekKey() {
  return KeyPressed() ? M().keys.front().byte : -1;
}

void ShowScreenNow() {
  internal::Machine& m = M();
  if (m.backend) m.backend->Present();
}

void DropWaitingEsc() {
  internal::Machine& m = M();
  if (!m.backend) return;
  m.backend->Poll(false);
  std::deque<internal::QueuedKey> kept;
  for (size_t i = 0; i < m.keys.size(); ++i) {
    const internal::QueuedKey key = m.keys[i];
    if (key.byte == 0 && key.paste == 0 && i + 1 < m.keys.size()) {  // an extended key: 0, scan code
      kept.push_back(key);
      kept.push_back(m.keys[++i]);
    } else if (key.byte != kKeyEsc || key.paste != 0) {
      kept.push_back(key);
    }
  }
  m.keys.swap(kept);
}

void FlushKeys() {
  internal::Machine& m = M();
  m.backend->Poll(false);
  m.keys.clear();
  m.pastes_dropped = m.pastes;
}

namespace internal {

void QueueKeys(std::string_view keys, bool keep) {
  Machine& m = M();
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto byte = static_cast<uint8_t>(keys[i]);
    if (byte == 0 && i + 1 < keys.size()) {
      const auto code = static_cast<uint8_t>(keys[i + 1]);
      if (code == kPasteBegin) {
        ++i;
        m.paste_open = true;
        ++m.pastes;
        if (!keep) m.pastes_dropped = m.pastes;
        continue;
      }
      if (code == kPasteEnd) {
        ++i;
        m.paste_open = false;
        continue;
      }
    }
    const uint32_t paste = m.paste_open ? m.pastes : 0;
    if (!keep) continue;
    if (paste != 0 && (paste <= m.pastes_dropped || (byte < ' ' && byte != kKeyEnter))) continue;
    m.keys.push_back(QueuedKey{byte, paste});
  }
}

}  // namespace internal

}  // namespace korvelt::platform
