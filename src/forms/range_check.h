// Internal to the form facility: the range test of a field's text and the
// message that explains a failure.
#ifndef KORVELT_FORMS_RANGE_CHECK_H_
#define KORVELT_FORMS_RANGE_CHECK_H_

#include <string>
#include <string_view>

#include "forms/get_item.h"

namespace korvelt::forms::internal {

// Whether text lies in the field's range (true when it has none).
bool InRange(const GetItem& item, std::string_view text);
// The range message on the message row: the row saved, the message shown,
// a key awaited and the type-ahead dropped, the row put back.
void ShowRangeMessage(const GetItem& item);
// Any message so (characters, one a cell), from column 19 and cut at the
// row's end; nothing while the range messages are off.
void ShowFieldMessage(std::u32string_view text);

}  // namespace korvelt::forms::internal

#endif  // KORVELT_FORMS_RANGE_CHECK_H_
