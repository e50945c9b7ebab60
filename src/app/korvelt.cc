#include "app/korvelt.h"

#include <cstdio>
#include <cstring>

#include "app/browse_messages.h"
#include "app/help.h"
#include "app/message_file.h"
#include "app/message_screen.h"
#include "app/radiogram.h"
#include "app/search.h"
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
  if (argc < 2 || argv[1] == nullptr) return "DBF";
  const std::string_view arg = argv[1];
  // The argument is an extension only: never a path, a wildcard, a second
  // dot or anything a file name would not show plainly.
  if (arg.empty() || arg.size() > 3) return "DBF";
  for (const char c : arg)
    if (c <= ' ' || c > '~' || c == '/' || c == '.' || c == '*' || c == '?') return "DBF";
  return screen::UpperCase(arg);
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

void ApplyColours() { screen::SetColors(screen::palette::kApplication); }

void StartUnits() {
  base::StartBase();
  db::StartDb();
  forms::StartForms();
  index::StartIndex();
  screen::StartScreen();
  browse::StartBrowse();
}

// An empty file gets one blank message, so that there is always a current
// record to show and to edit. USE and PACK leave the buffer blank then.
void AppendBlankWhenEmpty() {
  if (db::RecCount() != 0) return;
  db::APPEND();
  CommitChanges();
}

void OpenDatabase(AppState& app) {
  forms::AllowEsc();
  db::ConfirmPackOff();
  browse::SetBrowseWindow(15, 5, 75, 19, 2, "");
  ApplyColours();
  platform::ClrScr();
  db::SELECT(0);
  app.message_area = db::CurrentArea();
  // Only a file that is not there is created: any other failure to open it
  // halts in USE with its error, and never makes a new file replace it.
  if (DataFileMissing(app.data_file)) CreateMessageDatabase(app.data_file);
  db::USE(app.data_file, &app.record, kMessageBufferSize);
  RequireMessageFields();
  AppendBlankWhenEmpty();
  app.edit_request = app.add_request = false;
  app.search_key.clear();
}

void StartUp(AppState& app, int argc, const char* const argv[]) {
  app.extension = ExtensionFrom(argc, argv);
  app.data_file = ("KORVELT." + app.extension).substr(0, 64);
  OpenDatabase(app);
  db::SELECT(app.message_area);
  forms::SetKeyProc(platform::scan::kF1, EditingHelp);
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
  CommitChanges();
}

void Purge() {
  platform::ClrScr();
  platform::WriteLn("Removing deleted records...");
  db::PackProgressOn();
  db::PACK();
  CommitChanges();
  AppendBlankWhenEmpty();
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
    case 'G': GoToRecord(app); break;
    case 'S': Search(app); break;
    case 'E': app.edit_request = true; break;
    case 'A': app.add_request = true; break;
    case 'D': ToggleDeletion(app); break;
    case 'C': Purge(); break;
    case 'B': BrowseMessages(); break;
    case 'W': WriteRadiogram(app); break;
    case 'H': MenuHelp(); break;
    default: break;  // Q ends the loop
  }
}

void CommandLoop(AppState& app) {
  do {
    DrawMessageScreen(app);
    screen::Say(3, 23, kMenuLine);
    screen::Say(34, 24, kHelpHint);
    app.command = ReadCommand();
    app.edit_request = app.add_request = false;
    Execute(app);
  } while (app.command != 'Q');
}

void Shutdown() {
  screen::CursorOn();
  db::CLOSEALL();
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
  {
    // The console as it was right after the banner is given back at the end.
    using Guard = screen::ConsoleGuard;
    const Guard console(Guard::kScreen | Guard::kCursorAt | Guard::kTextAttr);
    StartUp(app, argc, argv);
    CommandLoop(app);
    Shutdown();
  }
  return 0;
}

}  // namespace korvelt::app
