// korvelt_table: any dBASE data file as a table in the terminal, to look
// through and to edit, with the toolkit's BROWSE; and, for scripts, its
// records as CSV or what its header says (table_export.h). See Usage()
// below.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "base/error.h"
#include "browse/browse.h"
#include "browse/open_any.h"
#include "db/db.h"
#include "forms/forms.h"
#include "index/ind_format.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/file.h"
#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "table_export.h"

namespace {

using namespace korvelt;

constexpr char kProgram[] = "korvelt_table";
constexpr int kUsageError = 2;
constexpr int kFileError = 1;

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: %s [-r] [-c COMMAND] [-i INDEX -k FIELD] [-e CODEPAGE] FILE\n"
               "       %s --csv [--deleted] [-e CODEPAGE] FILE\n"
               "       %s --info [-e CODEPAGE] FILE\n"
               "Shows a dBASE data file as a table to look through and to edit; or,\n"
               "for scripts, writes its records as CSV or tells what its header says.\n"
               "\n"
               "  -r, --read-only        look only: every change is refused (a file that\n"
               "                         cannot be written is opened so anyway)\n"
               "  -c, --command COMMAND  the browse command; the default, COMMAND, shows\n"
               "                         every field, allows every change and lets F7\n"
               "                         change the command, e.g.\n"
               "                           -c 'FIELDS [NAME \"Who\", -CITY] LOCK 1 NODELETE'\n"
               "                         Keywords: FIELDS [...] NOMENU NOSTATUS NOPROMPT\n"
               "                         NOMODIFY NOAPPEND NOPACK NODELETE NOFOLLOW COMMAND\n"
               "                         FREEZE name  LOCK n  FIRSTFIELD=name\n"
               "  -i, --index INDEX      rows in the order of this index file, built\n"
               "  -k, --key FIELD        from FIELD when it does not exist yet\n"
               "  -e, --encoding CODEPAGE\n"
               "                         the code page of the file's text: 437, 850, 852,\n"
               "                         866, 1252, ISO-8859-1 or UTF-8; without it, the\n"
               "                         one NAME.cpg or the file's header names, else 437\n"
               "      --csv              the records as CSV on standard output: a header\n"
               "                         row of the field names, text in UTF-8, numbers\n"
               "                         and dates as stored, logicals T, F or empty;\n"
               "                         records marked deleted left out\n"
               "      --deleted          with --csv: those too, and a first column\n"
               "                         _DELETED of T or F\n"
               "      --info             the version, code page, last update, record\n"
               "                         counts and lengths, and the fields\n"
               "  -h, --help             this text\n"
               "\n"
               "Keys: arrows, PgUp, PgDn, Home, End move; F2 or typing edits a cell;\n"
               "F3 appends a record; Ctrl-U marks or unmarks a record for deletion;\n"
               "F4 removes the marked records; F5 goes to a record number; F6 finds\n"
               "a key of the index; F7 changes the command; Enter or Esc ends.\n"
               "Every change is on disk before the next key is read.\n"
               "--csv and --info only read, holding the file no longer than that;\n"
               "they end with code 1 and one line on any error.\n",
               kProgram, kProgram, kProgram);
}

[[noreturn]] void Fail(int code, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
  std::exit(code);
}

struct Options {
  std::string file;
  std::string command = "COMMAND";
  bool command_given = false;
  std::string index;
  std::string key;
  std::optional<platform::CodePage> code_page;  // none: the file's own
  bool read_only = false;
  bool csv = false;
  bool deleted = false;
  bool info = false;
};

Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) Fail(kUsageError, std::string(name) + " needs a value (see --help)");
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (a == "-c" || a == "--command") {
      o.command = value("-c");
      o.command_given = true;
    } else if (a == "-r" || a == "--read-only") {
      o.read_only = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--deleted") {
      o.deleted = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "-i" || a == "--index") {
      o.index = value("-i");
    } else if (a == "-k" || a == "--key") {
      o.key = value("-k");
    } else if (a == "-e" || a == "--encoding") {
      const std::string name = value("-e");
      o.code_page = platform::CodePageNamed(name);
      if (!o.code_page)
        Fail(kUsageError, "unknown code page " + name + " (437, 850, 852, 866, 1252, ISO-8859-1, UTF-8)");
    } else if (a.size() > 1 && a[0] == '-') {
      Fail(kUsageError, "unknown option " + std::string(a) + " (see --help)");
    } else if (o.file.empty()) {
      o.file = std::string(a);
    } else {
      Fail(kUsageError, "one file at a time (see --help)");
    }
  }
  if (o.file.empty()) {
    Usage(stderr);
    std::exit(kUsageError);
  }
  if (o.command.size() > browse::kMaxCommand) Fail(kUsageError, "the command is longer than 255 characters");
  if (o.index.empty() != o.key.empty()) Fail(kUsageError, "-i and -k go together (see --help)");
  if (o.csv && o.info) Fail(kUsageError, "--csv or --info, not both");
  if (o.deleted && !o.csv) Fail(kUsageError, "--deleted goes with --csv (see --help)");
  if ((o.csv || o.info) && (o.command_given || !o.index.empty()))
    Fail(kUsageError, std::string(o.csv ? "--csv" : "--info") + " takes no -c, -i or -k (see --help)");
  return o;
}

// The file to open, as the database engine opens it: ".DBF" added to a
// name without an extension, found in any case of its letters. Refused
// here, before the full screen starts, with the system's own reason.
std::string FileToOpen(const std::string& given) {
  std::string path = given;
  if (path.find('.', path.rfind('/') + 1) == std::string::npos) path += ".DBF";
  path = platform::MatchFileName(path);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) Fail(kFileError, path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail(kFileError, path + ": is a directory");
  if (access(path.c_str(), R_OK) != 0) Fail(kFileError, path + ": " + std::strerror(errno));
  return path;
}

// Whether this program may change the file: write to it, and (for a pack,
// which puts a new file in its place) to the directory it lies in, at the
// end of any symbolic links. A file it may not change is shown read-only.
bool Writable(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0) return false;
  const std::string target = platform::ResolveLinks(path);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  return access(dir.c_str(), W_OK) == 0;
}

// The index key: the text of one field as the file orders it, as stored
// (no number or date passes through the caller's buffer on its way).
uint16_t key_field = 0;

std::string FieldKey() {
  const std::string text = db::FieldText(key_field);
  switch (db::FieldType(key_field)) {
    case 'L': {
      const auto* slot = static_cast<const uint8_t*>(db::FieldAddress(key_field));
      return slot[0] ? "T" : "F";
    }
    case 'N': {  // right-aligned, so that the text sorts as the number for positive values
      const size_t first = text.find_first_not_of(' ');
      if (first == std::string::npos) return text;
      const std::string number = text.substr(first, text.find_last_not_of(' ') - first + 1);
      return std::string(text.size() - number.size(), ' ') + number;
    }
    default: return text;  // C as stored, D as YYYYMMDD
  }
}

// A file name (bytes of the system's locale, UTF-8 as a rule) as the
// screen's code page 437 shows it: '?' for a character it lacks.
std::string ShownName(const std::string& name) {
  std::string shown;
  for (char32_t c : platform::DecodeUtf8(name)) {
    const int b = c < 0x80 ? static_cast<int>(c) : platform::UnicodeToCp437(c);
    shown += b >= 0x20 ? static_cast<char>(b) : '?';
  }
  return shown;
}

// The engine's report of the error it recorded, on one line.
std::string ErrorLine() {
  std::string text = base::Shared().ErrorText;
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "; ");
  return text + " (error " + std::to_string(base::Shared().ErrorCode) + ")";
}

// Asks on the terminal whether to build the index again; true for Y.
bool AskRebuild(const std::string& file, const std::string& reason) {
  std::printf("%s: %s\nBuild it again? (Y/N) ", file.c_str(), reason.c_str());
  std::fflush(stdout);
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) {
    std::printf("\n");
    std::fflush(stdout);
    return false;
  }
  const char* a = answer;
  while (*a == ' ') ++a;
  return *a == 'y' || *a == 'Y';
}

// Why USE refused a file, on one line: the error's name, and the engine's
// reason where it gives one beyond the file's name ("... is not a dBASE
// file: its field list has no end", "Field: AREA (B) in ...").
std::string RefusalLine(const std::string& file) {
  const base::SharedState& s = base::Shared();
  std::string reason = s.ErrorText;
  if (reason.find(" is not a dBASE ") != std::string::npos) {
    const size_t colon = reason.find(": ");
    reason = colon == std::string::npos ? "" : reason.substr(colon + 2);
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
  }
  return file + ": " + base::ErrorTableText(s.ErrorCode) + (reason.empty() ? "" : ": " + reason) + " (error " +
         std::to_string(s.ErrorCode) + ")";
}

// The file's fields, or why there is nothing to show.
void RequireFields(const std::string& file) {
  if (db::FieldCount() > 0) return;
  const int32_t count = db::RecCount();
  platform::RunExitProcs();
  Fail(kFileError, file + ": the file has no fields" +
                       (count == 0 ? " and no records" : " (" + std::to_string(count) + " records)"));
}

// --csv and --info: the file open read-only (its shared lock taken for the
// read alone, so that only a program writing it keeps this one out), and
// the output on standard output.
int Script(const Options& o, const std::string& path) {
  base::StartBase();
  db::StartDb();
  base::Shared().HaltOnError = false;
  std::vector<uint8_t> record;
  db::SELECT(1);
  if (!browse::UseAnyFile(path, &record, db::Access::kReadOnly)) {
    const std::string line = RefusalLine(o.file);
    platform::RunExitProcs();
    Fail(kFileError, line);
  }
  std::string error;
  if (o.info) {
    const std::string text = table::InfoText(path, o.code_page);
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0)
      error = std::string("writing: ") + std::strerror(errno);
  } else {
    RequireFields(o.file);
    error = table::WriteCsv(stdout, o.code_page ? *o.code_page : db::FileCodePage(), o.deleted);
  }
  db::CLOSEALL();
  platform::RunExitProcs();
  if (!error.empty()) Fail(kFileError, o.file + ": " + error);
  return 0;
}

// Opens the index, or builds it from the key field when its file does not
// exist, before the full screen starts; an index that does not fit the data
// file (another record count, another key, a damaged or foreign file) is
// refused here with the engine's reason, instead of halting the table later.
// One cut off in a change (its program killed part-way) is offered to be
// built again.
// REQUIRES: HaltOnError off.
void OpenIndex(const Options& o) {
  key_field = db::FieldNo(o.key);
  if (key_field == 0 || db::FieldType(key_field) == 'M') {
    platform::RunExitProcs();
    Fail(kUsageError, o.file + " has no field " + o.key + " to make keys of");
  }
  // The file SetIndex opens (".IND" added to a name without an extension),
  // found in any case of its letters as the data file is.
  const std::string file = platform::MatchFileName(index::IndexPathFor(o.index));
  base::Shared().ErrorCode = 0;
  struct stat st {};
  const bool exists = stat(file.c_str(), &st) == 0;
  if (exists) {
    index::SetIndex(FieldKey, file, 1);
    if (base::Shared().ErrorCode == base::kErrIndexCorrupt && index::ChangeInterrupted(file) &&
        AskRebuild(file, ErrorLine())) {
      base::Shared().ErrorCode = 0;
      index::Index_On(FieldKey, file);
    } else if (base::Shared().ErrorCode == 0) {
      // The record the index puts first must stand in it under this
      // field's key; otherwise the index was made from something else.
      index::IndexState& x = index::IndexUnit();
      x.ExactKeys = x.NoReposition = true;
      index::FIND(FieldKey());
      x.ExactKeys = x.NoReposition = false;
      if (base::Shared().ErrorCode == 0 && !index::Found())
        base::Fail(base::kErrIndexCorrupt, "Its keys are not the field " + o.key + " of " + db::DBF() + ".");
    }
  } else {
    index::Index_On(FieldKey, file);
  }
  if (base::Shared().ErrorCode != 0) {
    const std::string reason = ErrorLine();
    const int code = base::Shared().ErrorCode;
    platform::RunExitProcs();
    // An index of this program that is out of date or of another key.
    const bool stale = exists && (code == base::kErrIndexCorrupt || code == base::kErrInvalidSize);
    Fail(kFileError, file + ": " + reason + (stale ? "; without the file, -k " + o.key + " builds it anew" : ""));
  }
  db::GoTop();
}

// An empty file: a first record, when the command allows appending and
// the file may be written.
bool OfferFirstRecord(const std::string& name, const std::string& command) {
  const browse::BrowseSettings s = browse::ParseCommand(command);
  screen::Say(3, 11, name + " holds no records.");
  if (s.no_append || s.no_modify || db::ReadOnly()) {
    platform::GotoXY(3, 13);
    screen::WaitKey("Press any key...");
    return false;
  }
  uint8_t yes = 0;
  forms::SayGet(3, 13, "Append a blank record? (Y/N) ", &yes, forms::kBoolean, 1, 0);
  forms::READ();
  if (!yes) return false;
  db::ClearRecord();
  db::APPEND();
  db::CommitDbf();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseArguments(argc, argv);
  const std::string path = FileToOpen(o.file);
  if (o.csv || o.info) return Script(o, path);
  const db::Access access = o.read_only || !Writable(path) ? db::Access::kReadOnly : db::Access::kReadWrite;

  platform::InstallSignalHandlers();
  base::StartBase();
  // Four-digit years: every date the file holds is written back as it was.
  base::Shared().Century = true;
  db::StartDb();
  index::StartIndex();
  // Whatever is wrong with the file is said here, before the full screen.
  base::Shared().HaltOnError = false;
  std::vector<uint8_t> record;
  db::SELECT(1);
  if (!browse::UseAnyFile(path, &record, access)) {
    const std::string line = RefusalLine(o.file);
    platform::RunExitProcs();
    Fail(kFileError, line);
  }
  RequireFields(o.file);
  if (!o.index.empty()) OpenIndex(o);
  base::Shared().HaltOnError = true;

  std::string error;
  // The table takes the whole terminal, and follows it when it is resized.
  if (!platform::StartTerminal({.follow_size = true}, &error)) {
    platform::RunExitProcs();
    Fail(kFileError, error);
  }
  forms::StartForms();
  screen::StartScreen();
  browse::StartBrowse();
  forms::AllowEsc();
  db::ConfirmPackOff();
  screen::SetColors(screen::palette::kApplication);
  platform::ClrScr();
  browse::SetBrowseCodePage(o.code_page);
  // The title names the file and the code page its text is shown in.
  const std::string name = path.substr(path.rfind('/') + 1);
  const platform::CodePage page = browse::BrowseCodePage();
  const std::string page_name(platform::CodePageName(page));
  const std::string shown_page = page == platform::CodePage::kUtf8 ? page_name : "code page " + page_name;
  const std::string read_only = db::ReadOnly() ? ", read-only" : "";
  browse::SetBrowseWindow(1, 1, platform::ScreenCols(), platform::ScreenRows(), 0,
                          " " + ShownName(name) + " (" + shown_page + read_only + ") ");

  if (db::RecCount() > 0 || OfferFirstRecord(name, o.command)) browse::BROWSE(o.command);

  const int32_t count = db::RecCount();
  screen::CursorOn();
  db::CLOSEALL();
  platform::RunExitProcs();  // the terminal given back, as it was
  std::printf("%s: %d record%s\n", o.file.c_str(), count, count == 1 ? "" : "s");
  return 0;
}
