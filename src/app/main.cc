#include "app/korvelt.h"
#include "platform/exit.h"
#include "platform/terminal.h"

namespace {

bool StartTerminalConsole(std::string* error) {
  korvelt::platform::TerminalOptions options;
  options.banner = korvelt::app::kBanner;  // printed again where the terminal has no alternate screen
  return korvelt::platform::StartTerminal(options, error);
}

}  // namespace

int main(int argc, char** argv) {
  korvelt::platform::InstallSignalHandlers();
  const int code = korvelt::app::RunKorvelt(argc, argv, StartTerminalConsole);
  korvelt::platform::Halt(code);  // the exit chain gives the terminal back
}
