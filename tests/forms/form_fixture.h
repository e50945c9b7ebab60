// Forms on the headless machine: every unit started, and a way to look at
// the machine while READ waits for a key.
#ifndef KORVELT_TESTS_FORMS_FORM_FIXTURE_H_
#define KORVELT_TESTS_FORMS_FORM_FIXTURE_H_

#include <deque>
#include <functional>
#include <string>

#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/key_turns.h"
#include "screen/headless_fixture.h"

namespace korvelt::testing {

// Keys typed in turns. An empty turn types Ctrl-Q; with no turn left,
// Ctrl-Q then Esc are typed, so that a READ or a pick list always ends.
inline void NextTurn() {
  if (!TakeTurn("{Ctrl-Q}")) platform::PushScript("{Ctrl-Q}{Esc}");
}

class FormTest : public HeadlessTest {
 protected:
  void SetUp() override { Restart(0); }

  static void Restart(uint8_t country_layout) {
    HeadlessTest::Restart(country_layout);
    forms::StartForms();
    Turns().clear();
    platform::SetScriptExhaustedHandler(NextTurn);
  }

  // Keys, then at the key wait after them the probe, then more keys.
  static void Type(const std::string& keys) { platform::PushScript(keys); }
  static void Then(std::function<void()> probe, const std::string& keys) {
    Turns().push_back({std::move(probe), keys});
  }
};

}  // namespace korvelt::testing

#endif  // KORVELT_TESTS_FORMS_FORM_FIXTURE_H_
