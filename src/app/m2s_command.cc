#include "app/m2s_command.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/korvelt.h"
#include "app/m2s.h"
#include "app/message.h"
#include "app/message_file.h"
#include "app/message_screen.h"
#include "app/radiogram.h"
#include "base/base.h"
#include "base/error.h"
#include "db/db.h"
#include "platform/cp437.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/owned.h"
#include "screen/text.h"

namespace korvelt::app {

namespace {

constexpr char kProgram[] = "korvelt_m2s";
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
// A radiogram file is a few hundred bytes; anything this large is not one.
constexpr uint64_t kLargestRadiogram = 1 << 20;

constexpr char kUsage[] =
    "usage: korvelt_m2s export [EXT] [NUMBER...]\n"
    "       korvelt_m2s import [EXT] FILE...\n"
    "Radiograms of KORVELT.EXT (KORVELT.DBF without EXT) in the current\n"
    "directory as flmsg radiogram files, and back.\n"
    "\n"
    "  export  writes MSG<number>.m2s for each message with one of the\n"
    "          numbers, or for every message when none is given\n"
    "  import  appends one message per radiogram file, each committed\n"
    "          before the next file is read\n";

// "Error # 5 (File access denied)"
std::string ErrorWords(int number) {
  return "Error # " + std::to_string(number) + " (" + base::ErrorTableText(number) + ")";
}

// The message number as the command line gives it: without blanks at
// either end, in capitals, UTF-8.
std::string Number(const MessageRecord& r) {
  return base::UpperAscii(platform::Cp437ToUtf8(screen::TrimLeft(screen::TrimRight(r.MSG_NBR.str()))));
}

class Run {
 public:
  Run(const M2sOptions& options, std::ostream& out, std::ostream& err) : options_(options), out_(out), err_(err) {}

  // A text from outside (UTF-8) for a line of the terminal: control
  // characters and bytes that are no UTF-8, and anything but ASCII where
  // the terminal takes no UTF-8, become "?".
  std::string Shown(std::string_view text) const {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      char32_t c = 0;
      const size_t n = DecodeUtf8(text.substr(i), &c);
      const bool printable = n > 0 && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
      if (printable && (c < 0x80 || options_.utf8)) {
        out.append(text.substr(i, n));
      } else {
        out += '?';
      }
      i += n > 0 ? n : 1;
    }
    return out;
  }

  void Report(std::string_view subject, std::string_view text) {
    err_ << kProgram << ": " << Shown(subject) << ": " << Shown(text) << "\n";
  }

  // The engine's error, reported; its number (0: none).
  int EngineFailure(std::string_view subject) {
    base::SharedState& s = base::Shared();
    if (s.ErrorCode == 0) return 0;
    const int code = s.ErrorCode;
    Report(subject, ErrorWords(code) + (s.ErrorText.empty() ? "" : ": " + s.ErrorText));
    s.ErrorCode = 0;
    s.ErrorText.clear();
    return code;
  }

  // Opens the data file in a workarea of its own, creating it as KORVELT
  // does when there is none and `create` is set. 0 or the error number.
  int OpenData(const std::string& name, bool create, db::Access access) {
    if (create && DataFileMissing(name)) {
      out_ << "Creating " << Shown(name) << "...\n";
      CreateMessageDatabase(name);
      if (const int code = EngineFailure(name)) return code;
    }
    db::SELECT(0);
    db::USE(name, &record_, kMessageBufferSize, access);
    if (const int code = EngineFailure(name)) return code;
    RequireMessageFields();
    return EngineFailure(name);
  }

  int Export(const std::string& data, const std::vector<std::string>& numbers) {
    // Only read: other readers may read beside it, and a file it may not
    // write is exported all the same. A program writing the file (KORVELT)
    // still keeps it out: a record read while it is written could be half
    // old and half new.
    if (const int code = OpenData(data, false, db::Access::kReadOnly)) return code;
    std::tm now{};
    localtime_r(&options_.now, &now);
    const std::string stamp = FlmsgStamp(now);
    std::set<std::string> found;
    std::map<std::string, int32_t> written;  // file name -> record
    int result = 0;
    for (db::GoTop(); !db::Eof(); db::SKIP(1)) {
      if (const int code = EngineFailure(data)) return code;
      if (record_.deleted) continue;
      const std::string number = Number(record_);
      if (numbers.empty() ? Blank(record_) : !Wanted(numbers, number)) continue;
      found.insert(number);
      const int32_t rec = db::RecNo();
      const std::string name = RadiogramFileName(record_, "m2s");
      const std::string shown_name = platform::Cp437ToUtf8(name);
      if (const auto it = written.find(name); it != written.end()) {
        Report(shown_name, "not written for record " + std::to_string(rec) + ": record " + std::to_string(it->second) +
                               " has the same number");
        result = kFailed;
        continue;
      }
      std::vector<std::string> notes;
      const FlmsgFile file = RadiogramToFlmsg(record_, WordCount(record_), stamp, &notes);
      if (const int e = WriteFileInOneStep(name, FormatFlmsg(file))) {
        Report(shown_name, "not written: " + ErrorWords(e));
        result = kFailed;
        continue;
      }
      written.emplace(name, rec);
      for (const std::string& note : notes) Report(shown_name, note);
      out_ << Shown(shown_name) << " (record " << rec << ")\n";
    }
    if (const int code = EngineFailure(data)) return code;
    for (const std::string& n : numbers)
      if (!found.count(base::UpperAscii(n))) {
        Report(data, "no message numbered " + n);
        result = kFailed;
      }
    return result;
  }

  int Import(const std::string& data, const std::vector<std::string>& files) {
    bool open = false;
    int result = 0;
    for (const std::string& name : files) {
      std::string bytes;
      if (const std::string why = ReadRadiogram(name, &bytes); !why.empty()) {
        Report(name, why + "; skipped");
        result = kFailed;
        continue;
      }
      FlmsgFile file;
      std::string why;
      if (!ParseFlmsg(bytes, &file, &why)) {
        Report(name, "not a radiogram file (" + why + "); skipped");
        result = kFailed;
        continue;
      }
      if (file.form != kRadiogramForm) {
        Report(name, "not a radiogram: flmsg's <" + file.form + "> form; skipped");
        result = kFailed;
        continue;
      }
      std::vector<std::string> notes;
      const MessageRecord message = RadiogramFromFlmsg(file, &notes);
      if (!open) {
        if (const int code = OpenData(data, true, db::Access::kReadWrite)) return code;
        open = true;
      }
      record_ = message;
      db::APPEND();
      int code = EngineFailure(data);
      if (code == 0) {
        CommitChanges();
        code = EngineFailure(data);
      }
      if (code != 0) {
        Report(name, "not added");
        return code;
      }
      for (const std::string& note : notes) Report(name, note);
      out_ << Shown(name) << ": record " << db::RecNo() << " of " << Shown(db::DBF()) << "\n";
    }
    return result;
  }

 private:
  static bool Blank(const MessageRecord& r) {
    for (int n = 1; n <= kMessageFieldCount; ++n)
      if (!screen::TrimRight(FieldValue(r, n)).empty()) return false;
    return true;
  }

  static bool Wanted(const std::vector<std::string>& numbers, const std::string& number) {
    for (const std::string& n : numbers)
      if (base::UpperAscii(n) == number) return true;
    return false;
  }

  // The file's bytes; "" or why it cannot be one.
  static std::string ReadRadiogram(const std::string& name, std::string* bytes) {
    auto error = [](int e) { return "cannot be read: " + ErrorWords(e); };
    int fd = -1;
    if (const int e = platform::OpenFile(name, platform::OpenMode::kRead, &fd)) return error(e);
    platform::FileHandle file(fd);
    uint64_t size = 0;
    if (!platform::IsRegularFile(file.fd())) return "not a regular file";
    if (const int e = platform::FileSize(file.fd(), &size)) return error(e);
    if (size > kLargestRadiogram) return "not a radiogram file (larger than 1 MB)";
    bytes->resize(size);
    size_t got = 0;
    if (const int e = platform::ReadAt(file.fd(), 0, bytes->data(), bytes->size(), &got)) return error(e);
    bytes->resize(got);
    return "";
  }

  const M2sOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  MessageRecord record_{};  // the engine's buffer while the data file is open
};

// The first argument is EXT when KORVELT would take it as its extension
// (and, for export, it is not a number).
bool IsExtension(const std::string& arg, bool numbers_follow) {
  const char* argv[] = {kProgram, arg.c_str()};
  if (numbers_follow && !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) return false;
  return ExtensionFrom(2, argv) == screen::UpperCase(arg);
}

}  // namespace

int RunM2s(int argc, const char* const argv[], const M2sOptions& options, std::ostream& out, std::ostream& err) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "-h" || command == "--help") {
    out << kUsage;
    return 0;
  }
  const bool exporting = command == "export";
  std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  std::string extension = "DBF";
  if (!args.empty() && IsExtension(args[0], exporting)) {
    extension = screen::UpperCase(args[0]);
    args.erase(args.begin());
  }
  if (!exporting && (command != "import" || args.empty())) {
    err << kUsage;
    return kUsageError;
  }
  base::StartBase();
  db::StartDb();
  base::Shared().HaltOnError = false;  // every failure is reported here, one line each
  Run run(options, out, err);
  const std::string data = "KORVELT." + extension;
  const int code = exporting ? run.Export(data, args) : run.Import(data, args);
  db::CLOSEALL();
  if (const int close_code = run.EngineFailure(data)) return close_code;
  return code;
}

}  // namespace korvelt::app
