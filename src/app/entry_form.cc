#include "app/entry_form.h"

#include <string>

#include "app/korvelt.h"
#include "app/lists.h"
#include "app/message_file.h"
#include "app/message_screen.h"
#include "db/db.h"
#include "forms/forms.h"
#include "screen/screen.h"

namespace korvelt::app {

const char* const kFieldPrompts[26] = {
    "Enter message number",
    "Precedence : Routine, Priority, Welfare, Emergency",
    "Handling Instructions: A, B, C, D, E, F, G <F10> for list",
    "Extension required for A, B, and F handling instructions",
    "Originating station",
    "Place of origin ie: Corvana NJ",
    "File time ... <F10> for system time",
    "File month",
    "File day  1..31",
    "Addressee name",
    "Addressee address #1",
    "Addressee address #2",
    "Addressee city",
    "Addressee State  <F10> for list",
    "Addressee Zip Code",
    "Addressee phone number",
    "Korvelt line #1",
    "Korvelt line #2",
    "Korvelt line #3",
    "Sendee name",
    "Sendee address #1",
    "Sendee address #2",
    "Sendee city",
    "Sendee State <F10> for list",
    "Sendee Zip Code",
    "Sendee phone number",
};

namespace {

constexpr int kHandlingField = 3;
constexpr int kFileTimeField = 7;
constexpr int kStateField = 14;
constexpr int kSignStateField = 24;

}  // namespace

void PromptRoutine() {
  screen::ClearEol(10, 24);
  const int n = forms::CurrentGet();
  if (n >= 1 && n <= kFormFieldCount) screen::Say(10, 24, kFieldPrompts[n - 1]);
}

void F10Action() {
  std::string* text = forms::EditBuffer();
  if (!App().entry_form_active || text == nullptr) return;
  switch (forms::CurrentGet()) {
    case kHandlingField: ChooseHandling(*text); break;
    case kFileTimeField: {
      const std::string now = screen::TimeOfDay();  // hh:mm:ss
      *text = now.substr(0, 2) + now.substr(3, 2);
      break;
    }
    case kStateField:
    case kSignStateField: ChooseState(*text); break;
    default: break;
  }
}

bool RunEntryForm(AppState& app) {
  app.entry_form_active = true;
  forms::READ();
  app.entry_form_active = false;
  for (int i = 0; i < kFormFieldCount; ++i)
    SetFieldValue(app.record, i + 1, app.form_text[static_cast<size_t>(i)]);
  if (forms::ReadExit() > 0) return false;
  if (app.add_request) {
    db::APPEND();
    app.add_request = false;
  } else {
    db::REPLACE();
  }
  CommitChanges();
  return true;
}

}  // namespace korvelt::app
