/*
 * Holds the table of country rows and a pointer to the row in force. The pointer starts at the
 * first row and changes only through ApplyCountry.
 */
#include "screen/country.h"

namespace korvelt::screen {

namespace {

constexpr CountryRow kRows[] = {
    {'.', "TY", " FN", "FNTYfnty", 'N', 'Y'},  // 0, 1, 2
    {',', "SV", " IN", "INSVinsv", 'N', 'S'},  // 3
    {'.', "OV", " IN", "INOVinov", 'N', 'O'},  // 4
    {',', "JR", " FN", "FJNRfjnr", 'N', 'J'},  // 5
    {'.', "SV", " FN", "FNSVfnsv", 'N', 'S'},  // 6
};

struct CountryState {
  const CountryRow* row = &kRows[0];
};

CountryState& State() {
  static CountryState state;
  return state;
}

}  // namespace

// Layouts 0, 1 and 2, and every number not listed, share the first row: layout 9, say, gives '.'
// and T/Y.
const CountryRow& CountryRowOf(uint8_t layout) {
  switch (layout) {
    case 3: return kRows[1];
    case 4: return kRows[2];
    case 5: return kRows[3];
    case 6: return kRows[4];
    default: return kRows[0];
  }
}

const CountryRow& Country() { return *State().row; }

void ApplyCountry(uint8_t layout) { State().row = &CountryRowOf(layout); }

}  // namespace korvelt::screen
