// Keys typed in turns on the headless machine. When the keys typed so far
// run dry (the program waits for a key), the probe of the next turn looks
// at the screen as the operator sees it, then that turn's keys are typed.
// What an empty turn types and what happens with no turn left is each
// fixture's own rule.
#ifndef KORVELT_TESTS_PLATFORM_KEY_TURNS_H_
#define KORVELT_TESTS_PLATFORM_KEY_TURNS_H_

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/headless.h"

namespace korvelt::testing {

struct Turn {
  std::function<void()> probe;
  std::string keys;
};

inline std::deque<Turn>& Turns() {
  static std::deque<Turn> turns;
  return turns;
}

// Takes the next turn: runs its probe, then types its keys, or
// `when_no_keys` for a turn that has none. False when no turn is left.
inline bool TakeTurn(const std::string& when_no_keys) {
  if (Turns().empty()) return false;
  Turn turn = std::move(Turns().front());
  Turns().pop_front();
  if (turn.probe) turn.probe();
  platform::PushScript(turn.keys.empty() ? when_no_keys : turn.keys);
  return true;
}

}  // namespace korvelt::testing

#endif  // KORVELT_TESTS_PLATFORM_KEY_TURNS_H_
