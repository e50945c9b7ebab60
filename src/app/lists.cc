#include "app/lists.h"

#include "screen/pick_list.h"

namespace korvelt::app {

// Montana, Hawaii, Iowa, Kansas and Virginia carry their postal codes, and
// Indiana its name: a message addressed from this list must reach the
// state chosen.
const StateEntry kStates[kStateCount] = {
    {"Alabama", "AL"},        {"Alaska", "AK"},        {"Arizona", "AZ"},
    {"Arkansas", "AR"},       {"California", "CA"},    {"Colorado", "CO"},
    {"Connecticut", "CT"},    {"Delaware", "DE"},      {"Dist. of Col.", "DC"},
    {"Florida", "FL"},        {"Georgia", "GA"},       {"Hawaii", "HI"},
    {"Idaho", "ID"},          {"Illinois", "IL"},      {"Indiana", "IN"},
    {"Iowa", "IA"},           {"Kansas", "KS"},        {"Kentucky", "KY"},
    {"Louisiana", "LA"},      {"Maine", "ME"},         {"Maryland", "MD"},
    {"Mass.", "MA"},          {"Michigan", "MI"},      {"Minnesota", "MN"},
    {"Mississippi", "MS"},    {"Missouri", "MO"},      {"Montana", "MT"},
    {"Nebraska", "NE"},       {"Nevada", "NV"},        {"New Hampshire", "NH"},
    {"New Jersey", "NJ"},     {"New Mexico", "NM"},    {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"},  {"Ohio", "OH"},
    {"Oklahoma", "OK"},       {"Oregon", "OR"},        {"Pennsylvania", "PA"},
    {"Rhode Island", "RI"},   {"South Carolina", "SC"}, {"South Dakota", "SD"},
    {"Tennessee", "TN"},      {"Texas", "TX"},         {"Utah", "UT"},
    {"Vermont", "VT"},        {"Virginia", "VA"},      {"Washington", "WA"},
    {"West Virginia", "WV"},  {"Wisconsin", "WI"},     {"Wyoming", "WY"},
    {"Puerto Rico", "PR"},
};

const HandlingEntry kHandlings[kHandlingCount] = {
    {"A - Collect landline delivery authorized ... miles", "A"},
    {"B - Cancel if not delivered with ... hrs of filing", "B"},
    {"C - Report date & time of delivery to originator", "C"},
    {"D - Report receiver, relay, date, time & method", "D"},
    {"E - Get reply & originate message back", "E"},
    {"F - Hold delivery until .... date", "F"},
    {"G - Delivery by mail or toll not required", "G"},
};

void StateItem(std::string& text, int16_t n) {
  if (n >= 1 && n <= kStateCount) text = kStates[n - 1].name;
}

void HandlingItem(std::string& text, int16_t n) {
  if (n >= 1 && n <= kHandlingCount) text = kHandlings[n - 1].line;
}

void ChooseState(std::string& edit_text) {
  screen::SetPickWindow(60, 4, 79, 22, 2, "Select State");
  const int32_t choice = screen::PickList(StateItem, 1, kStateCount, 1);
  if (choice >= 1 && choice <= kStateCount) edit_text = kStates[choice - 1].code;
}

void ChooseHandling(std::string& edit_text) {
  screen::SetPickWindow(15, 10, 67, 18, 2, "Valid Handling Instructions");
  const int32_t choice = screen::PickList(HandlingItem, 1, kHandlingCount, 1);
  if (choice >= 1 && choice <= kHandlingCount) edit_text = kHandlings[choice - 1].letter;
}

}  // namespace korvelt::app
