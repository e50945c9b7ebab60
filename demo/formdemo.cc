// korvelt_formdemo: a form with a field of every kind, F10 on the state
// field for the pick list, F1 for a help box. After the form the values
// read are printed on standard output, one "name=[value]" per line. The
// fields are placed with the typed forms of SayGet.
#include <cstdio>
#include <string>

#include "app/states.h"
#include "base/base.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;

constexpr int kStateField = 2;

constexpr char kBanner[] = "KORVELT form demo";

const char* const kPrompts[] = {
    "",
    "Name: any text; Ctrl-Y blanks to the end, Ctrl-T deletes a word",
    "State: two letters, or F10 for the list",
    "Phone: digits only; the brackets and the dash are stepped over",
    "Active: Y or N (T or F)",
    "Age: 0 to 120",
    "Initial: one character",
    "Date: month/day/year",
    "Time: hours and minutes",
    "Amount: type the decimal point to jump to the cents",
    "Count: 0 to 65535",
    "Delta: -32768 to 32767",
    "Small: -128 to 127",
    "Big: a 32-bit number",
    "Code: upper case, blanked by the first key typed",
};

// The program's own list of states.
void ItemText(std::string& text, int16_t n) {
  if (n >= 1 && n <= app::kStateCount) text = app::kStates[n - 1].name;
}

void Prompt() {
  const int n = forms::CurrentGet();
  screen::ClearEol(1, 23);
  if (n >= 1 && n < static_cast<int>(sizeof kPrompts / sizeof kPrompts[0])) screen::Say(3, 23, kPrompts[n]);
}

void ChooseState() {
  if (forms::CurrentGet() != kStateField) return;
  screen::SetPickWindow(60, 4, 79, 22, 2, "Select State");
  const int32_t n = screen::PickList(ItemText, 1, app::kStateCount, 1);
  if (n >= 1 && n <= app::kStateCount) *forms::EditBuffer() = app::kStates[n - 1].code;
}

void Help() {
  screen::PushWindow(20, 6, 61, 17);
  screen::DrawBox(20, 6, 61, 17, 1, " Editing keys ");
  const char* const lines[] = {
      "Arrows, Home, End   move",       "Ins                 insert/overwrite",
      "Del, Backspace      delete",     "Ctrl-Y              blank to the end",
      "Ctrl-U              undo field", "PgDn, Ctrl-W        accept the form",
      "Esc                 abandon",    "F10 (State)         list of states",
  };
  for (int i = 0; i < 8; ++i) screen::Say(22, 8 + i, lines[i]);
  platform::GotoXY(22, 16);
  screen::WaitKey("Press any key...");
  screen::PopWindow();
}

}  // namespace

int main() {
  // As the program does: a banner on the normal screen, then full screen.
  // A terminal without an alternate screen gets the banner back at the end.
  std::puts(kBanner);
  std::fflush(stdout);
  platform::InstallSignalHandlers();
  std::string error;
  platform::TerminalOptions options;
  options.banner = kBanner;
  if (!platform::StartTerminal(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  base::StartBase();
  screen::StartScreen();
  forms::StartForms();
  forms::AllowEsc();
  forms::SetKeyProc(platform::scan::kF1, Help);
  forms::SetKeyProc(platform::scan::kF10, ChooseState);
  screen::SetColors(screen::palette::kApplication);
  platform::ClrScr();
  screen::DrawBox(1, 1, 80, 22, 2, " KORVELT form demo ");

  std::string name = "", state = "  ", phone = "", date = "", time = "12:00", code = "abc";
  uint8_t active = 0, age = 30;
  char initial = 'K';
  double amount = 0;
  uint16_t count = 0;
  int16_t delta = 0;
  int8_t small = 0;
  int32_t big = 0;

  // Each field with its prompt on row 23 while the cursor is in it.
  auto place = [](int row, const char* caption, auto& value, auto... rest) {
    forms::SayGet(4, row, caption, value, rest...);
    forms::SetGetProc(Prompt);
  };
  using forms::TextKind;
  place(3, "Name    : ", name, TextKind::kString, uint8_t{24});
  place(4, "State   : ", state, TextKind::kString, uint8_t{2});
  forms::Picture("AA");
  place(5, "Phone   : ", phone, TextKind::kString, uint8_t{13});
  forms::Picture("(999)999-9999");
  forms::SayGet(4, 6, "Active  : ", forms::AsBoolean(active));
  forms::SetGetProc(Prompt);
  place(7, "Age     : ", age);
  forms::Range("0", "120");
  place(8, "Initial : ", initial);
  place(9, "Date    : ", date, TextKind::kDate);
  place(10, "Time    : ", time, TextKind::kTime, uint8_t{5});
  place(11, "Amount  : ", amount, uint8_t{9}, uint8_t{2});
  place(12, "Count   : ", count);
  place(13, "Delta   : ", delta);
  place(14, "Small   : ", small);
  place(15, "Big     : ", big);
  place(16, "Code    : ", code, TextKind::kString, uint8_t{6});
  forms::Picture("@K,!!!!!!");
  screen::Say(3, 24, "F1 help  F10 state list  PgDn accept  Esc abandon");
  forms::READ();

  const int exit_code = forms::ReadExit();
  const int last_key = forms::LastKey();
  platform::RunExitProcs();  // full screen left before the report

  std::printf("name=[%s]\nstate=[%s]\nphone=[%s]\nactive=[%d]\nage=[%d]\n", name.c_str(), state.c_str(), phone.c_str(),
              active, age);
  std::printf("initial=[%c]\ndate=[%s]\ntime=[%s]\namount=[%.2f]\ncount=[%u]\n", initial, date.c_str(), time.c_str(),
              amount, count);
  std::printf("delta=[%d]\nsmall=[%d]\nbig=[%d]\ncode=[%s]\n", delta, small, big, code.c_str());
  std::printf("readexit=[%d]\nlastkey=[%d]\n", exit_code, last_key);
  return 0;
}
