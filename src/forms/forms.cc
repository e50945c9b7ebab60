/*
 * Puts the GET lists, READ state and range-message settings back to start-up.
 */
#include "forms/forms.h"

#include "forms/get_item.h"

namespace korvelt::forms {

void StartForms() {
  internal::StartGetList();
  StartRead();
  RangeMessages() = MessageSettings{};
}

}  // namespace korvelt::forms
