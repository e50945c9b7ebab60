/*
 * Writes the error line, the key wait and the fatal report through console output and keyboard
 * reads. It also sounds the beep from static settings, which StartMessages resets.
 */
#include "screen/message.h"

#include <cstdio>
#include <string>

#include "base/base.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"

namespace korvelt::screen {

namespace {

std::string Number3(int16_t number) {
  char text[16];
  // Right-aligned in three columns: 7 gives "  7"; wider numbers are not cut, and -1234 takes
  // five.
  std::snprintf(text, sizeof text, "%3d", number);
  return text;
}

// One whole key: an extended key's second code is taken too.
void ReadWholeKey() {
  // A read of 0 marks an extended key, whose scan code is the second read.
  if (platform::ReadKey() == 0) platform::ReadKey();
}

}  // namespace

BeepSettings& Beeping() {
  static BeepSettings settings;
  return settings;
}

void StartMessages() { Beeping() = BeepSettings{}; }

void ErrorMessage(int16_t number, std::string_view text) {
  platform::GotoXY(1, 1);
  platform::ClrEol();
  std::string line = "\aError # " + Number3(number) + " ";
  line += text;
  line += " Press any key...";
  platform::WriteLn(line);
  ReadWholeKey();
}

void WaitKey(std::string_view text) {
  if (!text.empty()) platform::Write(text);
  do {
    // The first read waits; the loop then drains every key already typed ahead.
    ReadWholeKey();
  } while (platform::KeyPressed());
}

void FatalError(int16_t number, std::string_view text) {
  base::SharedState& s = base::Shared();
  // The caller carries on after this return.
  if (!s.HaltOnError) return;
  std::string second = "Error # " + Number3(number) + " ";
  second += text;
  platform::WriteLn("\aProgram halted.");
  platform::WriteLn(second);
  s.ErrorCode = number;
  // Halt prints this text after the exit chain has given the terminal back.
  platform::Halt(number, "\aProgram halted.\n" + second + "\n");  // the terminal is back before the report
}

void Beep() {
  BeepSettings& b = Beeping();
  platform::NoSound();
  // The pause comes only between sounds: a count of 3 gives three sounds and two pauses, and a
  // count of 0 or below gives silence after NoSound.
  for (int16_t left = b.count; left > 0; --left) {
    platform::Sound(b.hz);
    platform::Delay(b.ms);
    platform::NoSound();
    if (left > 1) platform::Delay(b.ms);
  }
}

}  // namespace korvelt::screen
