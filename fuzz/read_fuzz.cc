// READ fed random keys on the headless machine. Byte 0 of the input picks
// the set-up (country layout, century, Esc, delimiters, insert mode, window
// origin); the rest are keys: a 0 byte and the byte after it make an
// extended key, every other byte is typed as itself. Checked: nothing
// crashes, READ ends, and no cell outside the fields (and their delimiters)
// differs from what was on the screen before.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base.h"
#include "forms/field_text.h"
#include "forms/forms.h"
#include "forms/get_item.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {

using namespace korvelt;

int g_refills = 0;
std::string g_proc_text;

// When the keys run out: Ctrl-Q ends any READ, Esc any pick list or wait.
void Refill() {
  if (++g_refills > 1000) {
    std::fprintf(stderr, "READ did not end\n");
    std::abort();
  }
  platform::PushScript("{Ctrl-Q}{Esc}");
}

void StateName(std::string& text, int16_t n) {
  static const char* const kNames[] = {"Alabama", "Alaska",      "  Texas", "Utah", "wisconsin",
                                       "Wyoming", "Puerto Rico", "",        "X"};
  if (n >= 1 && n <= 9) text = kNames[n - 1];
}

// F10: a pick list over the screen, its choice into the field.
void PickProc() {
  screen::SetPickWindow(60, 4, 79, 22, 2, "Select");
  const int32_t n = screen::PickList(StateName, 1, 9, 1);
  if (n > 0 && forms::EditBuffer()) StateName(*forms::EditBuffer(), static_cast<int16_t>(n));
}

// F2: any text into the edit buffer, too long or too short.
void TextProc() {
  if (forms::EditBuffer()) *forms::EditBuffer() = g_proc_text;
}

// F3: a form of the procedure's own, inside the first field. Only from the
// outer form: one level deeper the nesting message would be written.
void NestedProc() {
  if (forms::internal::GetLevel() != 2) return;
  static std::string inner;
  inner = "nested";
  forms::SayGet(5, 3, "", &inner, forms::kString, 6, 0);
  forms::READ();
}

// F4: the window stack and a key wait over the whole screen, given back.
void WindowProc() {
  screen::PushWindow(1, 1, 80, 25);
  screen::DrawBox(10, 5, 40, 12, 1, "Help");
  screen::WaitKey("");
  screen::PopWindow();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  platform::StartHeadless();
  base::StartBase();
  base::Shared().CountryLayout = setup % 7;
  base::Shared().Century = setup & 0x08;
  screen::StartScreen();
  forms::StartForms();
  platform::SetScriptExhaustedHandler(Refill);
  g_refills = 0;
  if (setup & 0x10) forms::AllowEsc();
  if (setup & 0x20) forms::SetDelimiters("[", "]");
  if (setup & 0x40) screen::SetOverwrite(false);
  if (setup & 0x80) platform::Window(3, 2, 80, 25);
  forms::SetKeyProc(platform::scan::kF10, PickProc);
  forms::SetKeyProc(platform::scan::F(2), TextProc);
  forms::SetKeyProc(platform::scan::F(3), NestedProc);
  forms::SetKeyProc(platform::scan::F(4), WindowProc);
  g_proc_text.assign(reinterpret_cast<const char*>(data), size > 40 ? 40 : size);

  // A pattern on the whole screen.
  platform::Cell* video = platform::VideoMemory();
  for (int i = 0; i < platform::kScreenCells; ++i)
    video[i] = platform::Cell{static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(i % 251)};

  // One field of every kind, some with pictures and ranges; the last runs
  // over several rows and past the end of the screen.
  std::string name = "fuzz", phone, date, time = "12:34", code = "ab", wide;
  uint8_t flag = 1, byte = 7;
  char ch = 'c';
  double real = 3.25;
  uint16_t word = 65535;
  int16_t integer = -5;
  int8_t small = -128;
  int32_t big = 123456;
  forms::SayGet(5, 3, "", &name, forms::kString, 12, 0);
  forms::SayGet(20, 3, "", &phone, forms::kString, 13, 0);
  forms::Picture("(999)999-9999");
  forms::SayGet(40, 3, "", &flag, forms::kBoolean, 1, 0);
  forms::SayGet(45, 3, "", &byte, forms::kByte, 0, 0);
  forms::Range("5", "200");
  forms::SayGet(50, 3, "", &ch, forms::kChar, 1, 0);
  forms::Range("abcXYZ", "");
  forms::SayGet(5, 5, "", &date, forms::kDate, 0, 0);
  forms::Range("01/01/90", "12/31/99");
  forms::SayGet(20, 5, "", &time, forms::kTime, setup & 1 ? 5 : 8, 0);
  forms::SayGet(30, 5, "", &real, forms::kReal, 9, setup & 2 ? 0 : 2);
  forms::Picture(setup & 4 ? "@Z" : "@K");
  forms::SayGet(45, 5, "", &word, forms::kWord, 0, 0);
  forms::SayGet(55, 5, "", &integer, forms::kInteger, 0, 0);
  forms::Picture("@E");
  forms::SayGet(65, 5, "", &small, forms::kShortInt, 0, 0);
  forms::SayGet(5, 7, "", &big, forms::kLongInt, 0, 0);
  forms::Range("-100", "99999999999");
  forms::SayGet(20, 7, "", &code, forms::kString, 2, 0);
  forms::Picture("AA");
  forms::SayGet(70, 23, "", &wide, forms::kString, 255, 1);

  // The cells READ may write: every field and its delimiters.
  std::vector<bool> allowed(platform::kScreenCells, false);
  for (int n = 1; n <= forms::internal::ListCount(); ++n) {
    const forms::internal::GetItem& item = *forms::internal::ListItem(n);
    for (int p = -1; p <= item.width; ++p) {
      const int at = forms::internal::FieldCell(item, p);
      if (at >= 0 && at < platform::kScreenCells) allowed[at] = true;
    }
  }
  std::vector<platform::Cell> before(video, video + platform::kScreenCells);

  std::string script;
  for (size_t i = 1; i < size && i < 4000; ++i) {
    const char c = static_cast<char>(data[i]);
    script += c == '{' ? std::string("{{}") : std::string(1, c);
  }
  platform::PushScript(script);
  forms::READ();

  if (forms::GetCount() != 0 || forms::internal::GetLevel() != 1) std::abort();
  for (int i = 0; i < platform::kScreenCells; ++i) {
    if (allowed[i]) continue;
    if (video[i].ch != before[i].ch || video[i].attr != before[i].attr) {
      std::fprintf(stderr, "cell %d (row %d, column %d) written outside the fields\n", i, i / 80 + 1, i % 80 + 1);
      std::abort();
    }
  }
  if (screen::WindowDepth() != 0) std::abort();
  return 0;
}
