/*
 * Supplies READ's hooks for the message form and runs it. PromptRoutine and F10Action are called
 * from inside READ, and RunEntryForm sets entry_form_active only around READ, so F10Action stays
 * idle in any other READ. The bound form texts are copied into the record before the exit code
 * decides whether anything is written.
 */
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

void PromptRoutine() {
  screen::ClearEol(10, 24);
  const int n = forms::CurrentGet();
  if (n >= 1 && n <= kMessageFieldCount) screen::Say(10, 24, kMessageFields[n - 1].prompt);
}

void F10Action() {
  std::string* text = forms::EditBuffer();
  if (!App().entry_form_active || text == nullptr) return;
  switch (forms::CurrentGet()) {
    case kHandling: ChooseHandling(*text); break;
    case kFileTime: {
      // The colon at index 2 is skipped: "09:41:07" becomes "0941".
      const std::string now = screen::TimeOfDay();  // hh:mm:ss
      *text = now.substr(0, 2) + now.substr(3, 2);
      break;
    }
    case kState:
    case kSignSt: ChooseState(*text); break;
    default: break;
  }
}

bool RunEntryForm(AppState& app) {
  app.entry_form_active = true;
  forms::READ();
  app.entry_form_active = false;
  for (int i = 0; i < kMessageFieldCount; ++i) SetFieldValue(app.record, i + 1, app.form_text[static_cast<size_t>(i)]);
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
