// The program's main body: start-up, the one-key command loop over the
// messages, and shutdown.
#ifndef KORVELT_APP_KORVELT_H_
#define KORVELT_APP_KORVELT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/message.h"

namespace korvelt::app {

inline constexpr char kBanner[] = "KORVELT version  1.02";
inline constexpr char kMenuLine[] = "N)ext P)rev T)op B(O)t G)o S)rch E)dit A)dd D)el B)row Pa(C)k W)rite Q)uit";
inline constexpr char kHelpHint[] = "<F1> for HELP";
inline constexpr char kCommandLetters[] = "ABCDEGNOPQSTHW";

// The application's state, alive for the whole run.
struct AppState {
  std::string extension = "DBF";  // at most 3 characters
  std::string data_file;          // "KORVELT." + extension
  uint8_t message_area = 0;
  char command = ' ';
  bool edit_request = false;
  bool add_request = false;
  int32_t record_number = 0;
  std::string search_key;
  bool found = false;
  int16_t word_count = 0;
  MessageRecord record{};  // the current record, shared with the engine
  // The variables the placed fields are bound to, one per field: the
  // record's values copied in before the fields are placed and back after
  // the entry form's READ.
  std::array<std::string, kMessageFieldCount> form_text;
  bool entry_form_active = false;  // the entry form's READ is running
};

AppState& App();

// The data file's extension from the command line: the first argument
// upper-cased when it is 1 to 3 printable ASCII characters other than
// blank, "/", ".", "*" and "?"; anything else (no argument, empty, longer,
// a control character, a non-ASCII byte) gives "DBF".
std::string ExtensionFrom(int argc, const char* const argv[]);

// The command letter for a key of the loop: a plain key upper-cased; after
// an extended key's 0, its scan code: Down N, Up P, F1 H, any other a blank.
// Only letters of kCommandLetters are commands; anything else gives 0.
char CommandForKey(uint8_t key, uint8_t scan_code);

// Brings the console up; false with *error set when it cannot.
using ConsoleStarter = bool (*)(std::string* error);

// Runs KORVELT: prints the banner on the normal screen, starts the console
// and the units, opens (creating when missing) the message database in the
// current directory, runs the command loop until Q and shuts down. Returns
// the exit code: 0 after Q, 1 when the console cannot start. A database
// failure ends the process through the halt on error instead.
int RunKorvelt(int argc, const char* const argv[], ConsoleStarter start_console);

}  // namespace korvelt::app

#endif  // KORVELT_APP_KORVELT_H_
