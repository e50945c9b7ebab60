#include "forms/forms.h"

#include "base/base.h"
#include "forms/get_item.h"
#include "screen/country.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/time_of_day.h"

namespace korvelt::forms {

void StartForms() {
  internal::StartGetList();
  StartRead();
  RangeMessages() = MessageSettings{};
  const uint8_t layout = base::Shared().CountryLayout;
  screen::ApplyCountry(layout);
  screen::SetDateLayout(layout);
  screen::StartCursor();
  screen::StartMessages();
}

}  // namespace korvelt::forms
