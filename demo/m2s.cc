// korvelt_m2s: radiograms of the message database to and from flmsg's
// radiogram files (app/m2s_command.h).
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <iostream>

#include "app/m2s_command.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  korvelt::app::M2sOptions options;
  options.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  options.now = std::time(nullptr);
  return korvelt::app::RunM2s(argc, argv, options, std::cout, std::cerr);
}
