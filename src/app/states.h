// The list of states the entry form's F10 offers for STATE and SIGN_ST:
// the name shown in the pick list and the two-letter code it fills in.
// Data only, so that the form demo and the pick list's tests show the same
// list.
#ifndef KORVELT_APP_STATES_H_
#define KORVELT_APP_STATES_H_

#include <iterator>

namespace korvelt::app {

struct StateEntry {
  const char* name;
  const char* code;
};

// Montana, Hawaii, Iowa, Kansas and Virginia carry their postal codes, and
// Indiana its name: a message addressed from this list must reach the
// state chosen.
inline constexpr StateEntry kStates[] = {
    {"Alabama", "AL"},        {"Alaska", "AK"},         {"Arizona", "AZ"},      {"Arkansas", "AR"},
    {"California", "CA"},     {"Colorado", "CO"},       {"Connecticut", "CT"},  {"Delaware", "DE"},
    {"Dist. of Col.", "DC"},  {"Florida", "FL"},        {"Georgia", "GA"},      {"Hawaii", "HI"},
    {"Idaho", "ID"},          {"Illinois", "IL"},       {"Indiana", "IN"},      {"Iowa", "IA"},
    {"Kansas", "KS"},         {"Kentucky", "KY"},       {"Louisiana", "LA"},    {"Maine", "ME"},
    {"Maryland", "MD"},       {"Mass.", "MA"},          {"Michigan", "MI"},     {"Minnesota", "MN"},
    {"Mississippi", "MS"},    {"Missouri", "MO"},       {"Montana", "MT"},      {"Nebraska", "NE"},
    {"Nevada", "NV"},         {"New Hampshire", "NH"},  {"New Jersey", "NJ"},   {"New Mexico", "NM"},
    {"New York", "NY"},       {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"},
    {"Oklahoma", "OK"},       {"Oregon", "OR"},         {"Pennsylvania", "PA"}, {"Rhode Island", "RI"},
    {"South Carolina", "SC"}, {"South Dakota", "SD"},   {"Tennessee", "TN"},    {"Texas", "TX"},
    {"Utah", "UT"},           {"Vermont", "VT"},        {"Virginia", "VA"},     {"Washington", "WA"},
    {"West Virginia", "WV"},  {"Wisconsin", "WI"},      {"Wyoming", "WY"},      {"Puerto Rico", "PR"},
};
inline constexpr int kStateCount = static_cast<int>(std::size(kStates));

}  // namespace korvelt::app

#endif  // KORVELT_APP_STATES_H_
