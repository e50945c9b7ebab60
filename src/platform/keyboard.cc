/*
 * Keeps the emulated PC's type-ahead queue and answers the keyboard calls from it. The back end
 * hands decoded keys to QueueKeys, which stores one QueuedKey per byte and tags each pasted byte
 * with its paste's number. Readers take bytes from the front and wait through WaitOnce while the
 * queue is empty. Machine::scan_next and Machine::typed carry what ReadKey gave last. A paste
 * numbered at or below pastes_dropped is discarded, including bytes still to arrive.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/key_decoder.h"
#include "platform/machine.h"

namespace korvelt::platform {

using internal::M;

namespace {

// Drops pasted bytes at the front of the queue, and the rest of their
// paste with them.
void DropLeadingPaste(internal::Machine& m) {
  // Raising pastes_dropped to this paste's number makes QueueKeys discard the rest of that paste
  // as it comes in. max keeps a higher value already set by DropPaste or FlushKeys.
  while (!m.keys.empty() && m.keys.front().paste != 0) {
    m.pastes_dropped = std::max(m.pastes_dropped, m.keys.front().paste);
    m.keys.pop_front();
  }
}

// One wait for the back end to queue something.
void WaitOnce(internal::Machine& m) {
  // Signals are checked again after the blocking Poll, because Poll also returns when a signal is
  // pending.
  ServicePendingSignal();
  ++m.key_waits;
  m.backend->Present();
  m.backend->Poll(true);
  ServicePendingSignal();
}

}  // namespace

uint8_t WaitForKey() {
  internal::Machine& m = M();
  // Pasted bytes are dropped before each test, so a paste that reaches the front during a wait
  // never counts as a key.
  for (DropLeadingPaste(m); m.keys.empty(); DropLeadingPaste(m)) WaitOnce(m);
  return m.keys.front().byte;
}

int WaitForKeyOrResize() {
  internal::Machine& m = M();
  m.wake_on_resize = true;
  for (DropLeadingPaste(m); m.keys.empty() && !ScreenResizePending(); DropLeadingPaste(m)) WaitOnce(m);
  m.wake_on_resize = false;
  return ScreenResizePending() ? kResizeWaiting : m.keys.front().byte;
}

uint8_t ReadKey() {
  const uint8_t key = WaitForKey();
  internal::Machine& m = M();
  const internal::QueuedKey taken = m.keys.front();
  m.keys.pop_front();
  // A 0 that was not itself a scan code announces an extended key. For 0 then 72 (Up), scan_next
  // goes true, then false, so a scan code of 0 never starts another pair.
  const bool scan = m.scan_next;
  m.scan_next = !scan && key == 0;
  m.typed = 0;
  if (scan && key == scan::kCharacter) {
    m.typed = taken.ch;
  } else if (!scan && key >= 0x80) {
    m.typed = Cp437ToUnicode(key);
  }
  return key;
}

FieldKey ReadFieldKey() {
  internal::Machine& m = M();
  while (m.keys.empty()) WaitOnce(m);
  const internal::QueuedKey first = m.keys.front();
  m.keys.pop_front();
  FieldKey key{first.byte};
  key.pasted = first.paste != 0;
  if (first.byte == 0) {
    // The scan code is queued with its 0.
    while (m.keys.empty()) WaitOnce(m);
    const internal::QueuedKey second = m.keys.front();
    m.keys.pop_front();
    key.scan = second.byte;
    if (second.byte == scan::kCharacter) key.ch = second.ch;
  } else if (first.byte >= 0x80) {
    key.ch = Cp437ToUnicode(first.byte);
  }
  // The extended pair was taken whole, so the next ReadKey starts on a fresh key.
  m.scan_next = false;
  m.typed = key.ch;
  return key;
}

void DropPaste() {
  internal::Machine& m = M();
  std::erase_if(m.keys, [](const internal::QueuedKey& k) { return k.paste != 0; });
  // Every paste begun so far, the open one included, is marked dropped, so QueueKeys discards
  // whatever of it is still to come.
  m.pastes_dropped = m.pastes;
}

char32_t TypedCharacter() { return M().typed; }

char32_t WaitingCharacter() {
  if (!KeyPressed()) return 0;
  const internal::Machine& m = M();
  if (m.scan_next) return 0;  // the waiting byte is a scan code
  const std::deque<internal::QueuedKey>& k = m.keys;
  if (k[0].byte >= 0x80) return Cp437ToUnicode(k[0].byte);
  // A 0 followed by any scan code other than kCharacter types no character.
  if (k[0].byte != 0 || k.size() < 2 || k[1].byte != scan::kCharacter) return 0;
  return k[1].ch;
}

bool KeyPressed() {
  internal::Machine& m = M();
  DropLeadingPaste(m);
  // Work done before any console is up (a tool preparing its files) has
  // no keyboard to look at.
  if (m.keys.empty() && m.backend) {
    // Busy is asked only when the queue is empty. Any paste it queued at the front is dropped
    // again.
    m.backend->Busy();
    DropLeadingPaste(m);
  }
  return !m.keys.empty();
}

int PeekKey() { return KeyPressed() ? M().keys.front().byte : -1; }

void ShowScreenNow() {
  internal::Machine& m = M();
  if (m.backend) m.backend->Present();
}

void DropWaitingEsc() {
  internal::Machine& m = M();
  if (!m.backend) return;
  // Polling first brings keys the back end already holds into the queue, so their Esc is dropped
  // too.
  m.backend->Poll(false);
  std::deque<internal::QueuedKey> kept;
  for (size_t i = 0; i < m.keys.size(); ++i) {
    const internal::QueuedKey key = m.keys[i];
    // Pairs are copied together, so a scan code of 27 stays. Pasted bytes are always kept.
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
  // Polling first also flushes keys the back end already holds. Setting pastes_dropped to pastes
  // discards the rest of an open paste.
  m.backend->Poll(false);
  m.keys.clear();
  m.pastes_dropped = m.pastes;
  m.scan_next = false;
}

namespace internal {

void QueueKeys(std::string_view keys, bool keep) {
  Machine& m = M();
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto byte = static_cast<uint8_t>(keys[i]);
    if (byte == 0 && i + 1 < keys.size()) {
      const auto code = static_cast<uint8_t>(keys[i + 1]);
      if (code == scan::kCharacter && i + 4 < keys.size()) {
        // 0, the scan code and the character: one key, its character
        // carried by the scan code's place.
        char32_t ch = 0;
        // Bytes 0, 0xFD, 0x00, 0x20, 0xAC give ch 0x20AC, and i then moves past all five bytes.
        for (size_t j = i + 2; j <= i + 4; ++j) ch = ch << 8 | static_cast<uint8_t>(keys[j]);
        i += 4;
        const uint32_t paste = m.paste_open ? m.pastes : 0;
        if (!keep || (paste != 0 && paste <= m.pastes_dropped)) continue;
        m.keys.push_back(QueuedKey{0, paste});
        m.keys.push_back(QueuedKey{scan::kCharacter, paste, ch});
        continue;
      }
      if (code == kPasteBegin) {
        ++i;
        m.paste_open = true;
        ++m.pastes;
        // With keep false the new paste is marked dropped at once, so its bytes in later calls are
        // discarded as well.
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
    // Inside a paste only Enter and bytes from 32 up are kept.
    if (paste != 0 && (paste <= m.pastes_dropped || (byte < ' ' && byte != kKeyEnter))) continue;
    m.keys.push_back(QueuedKey{byte, paste});
  }
}

}  // namespace internal

}  // namespace korvelt::platform
