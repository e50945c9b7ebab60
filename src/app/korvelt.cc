#include "app/korvelt.h"

#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "browse/window.h"
#include "db/db.h"
#include "forms/forms.h"
#include "forms/read.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace korvelt::app {

AppState& App() {
  static AppState state;
  return state;
}

std::string ExtensionFrom(int argc, const char* const argv[]) {
  if (argc < 2) return "DBF";
  const std::string_view arg = argv[1];
  // The argument is an extension only: it never names a path.
  if (arg.size() > 3 || arg.find('/') != std::string_view::npos) return "DBF";
  return screen::UpperCase(arg).substr(0, 3);
}

char CommandForKey(uint8_t key, uint8_t scan_code) {
  char command;
  if (key == 0) {
    switch (scan_code) {
      case platform::scan::kDown: command = 'N'; break;
      case platform::scan::kUp: command = 'P'; break;
      case platform::scan::kF1: command = 'H'; break;
      default: command = ' ';
    }
  } else {
    command = screen::UpperChar(static_cast<char>(key));
  }
  return command != '\0' && std::strchr(kCommandLetters, command) ? command : 0;
}

namespace {

// Normal text yellow on blue, input fields red on light grey.
void ApplyColours() { screen::SetColors(14, 1, 4, 7); }

void StartUnits() {
  base::StartBase();
  db::StartDb();
  forms::StartForms();
  index::StartIndex();
  screen::StartScreen();
  browse::StartBrowse();
}

// Every change the operator makes is on disk, header included, before the
// next key is read: a killed program or a power cut loses nothing saved.
void Commit() { db::CommitDbf(); }

void OpenDatabase(AppState& app) {
  forms::AllowEsc();
  db::ConfirmPackOff();
  browse::SetBrowseWindow(15, 5, 75, 19, 2, "");
  ApplyColours();
  platform::ClrScr();
  db::SELECT(0);
  app.message_area = db::CurrentArea();
  if (!screen::FileExists(app.data_file)) CreateMessageDatabase(app.data_file);
  db::USE(app.data_file, &app.record, kMessageBufferSize);
  if (db::RecCount() == 0) {
    db::APPEND();  // USE left a blank buffer: a new database starts with one blank message
    Commit();
  }
  app.edit_request = app.add_request = false;
  app.search_key.clear();
}

void StartUp(AppState& app, int argc, const char* const argv[]) {
  screen::SaveScreen(app.saved_screen);
  app.saved_x = platform::WhereX();
  app.saved_y = platform::WhereY();
  app.saved_attr = platform::TextAttr();
  app.extension = ExtensionFrom(argc, argv);
  app.data_file = ("KORVELT." + app.extension).substr(0, 64);
  OpenDatabase(app);
  db::SELECT(app.message_area);
  platform::ClrScr();
  screen::CursorOff();
}

char ReadCommand() {
  for (;;) {
    const uint8_t key = platform::ReadKey();
    const uint8_t scan_code = key == 0 ? platform::ReadKey() : 0;
    if (const char command = CommandForKey(key, scan_code)) return command;
  }
}

void ToggleDeletion(AppState& app) {
  if (app.record.deleted) {
    db::RECALL();
  } else {
    db::DELETE();
  }
  Commit();
}

void Purge() {
  platform::ClrScr();
  platform::WriteLn("Removing deleted records...");
  db::PackProgressOn();
  db::PACK();
  Commit();
  db::GoTop();
  platform::ClrScr();
}

void Execute(AppState& app) {
  switch (app.command) {
    case 'N':
      db::SKIP(1);
      if (db::Eof()) db::GoBottom();
      break;
    case 'P': db::SKIP(-1); break;
    case 'T': db::GoTop(); break;
    case 'O': db::GoBottom(); break;
    case 'E': app.edit_request = true; break;
    case 'A': app.add_request = true; break;
    case 'D': ToggleDeletion(app); break;
    case 'C': Purge(); break;
    default: break;  // Q ends the loop
  }
}

void CommandLoop(AppState& app) {
  do {
    screen::Say(3, 23, kMenuLine);
    screen::Say(34, 24, kHelpHint);
    app.command = ReadCommand();
    app.edit_request = app.add_request = false;
    Execute(app);
  } while (app.command != 'Q');
}

void Shutdown(AppState& app) {
  screen::CursorOn();
  db::CLOSEALL();
  screen::RestoreScreen(app.saved_screen);
  platform::GotoXY(app.saved_x, app.saved_y);
  platform::SetTextAttr(app.saved_attr);
}

}  // namespace

int RunKorvelt(int argc, const char* const argv[], ConsoleStarter start_console) {
  std::fputs(kBanner, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::string error;
  if (!start_console(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  AppState& app = App();
  app = AppState{};
  StartUnits();
  StartUp(app, argc, argv);
  CommandLoop(app);
  Shutdown(app);
  return 0;
}

}  // namespace korvelt::app
