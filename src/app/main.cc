#include "app/korvelt.h"
#include "platform/exit.h"
#include "platform/terminal.h"

namespace {

bool StartTerminalConsole(std::string* error) {
  return korvelt::platform::StartTerminal(korvelt::platform::TerminalOptions{}, error);
}

}  // namespace

int main(int argc, char** argv) {
  korvelt::platform::InstallSignalHandlers();
  const int code = korvelt::app::RunKorvelt(argc, argv, StartTerminalConsole);
  korvelt::platform::Halt(code);  // the exit chain gives the terminal back
}
