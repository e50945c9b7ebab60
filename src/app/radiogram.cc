/*
 * Turns the record buffer into radiogram text and writes it to a file named from the message
 * number. RadiogramText builds the lines with Lines, whose Block method lays out the addressee and
 * signature blocks in the same way. WriteRadiogram joins the file name and the text and passes
 * them to WriteFileInOneStep. That function stages a new file, gives it the old file's access
 * rights if one existed, writes, commits and closes it. Any error number it returns ends the
 * program through base::Fail.
 */
#include "app/radiogram.h"

#include <string_view>

#include "app/korvelt.h"
#include "base/base.h"
#include "base/error.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/owned.h"
#include "screen/text.h"

namespace korvelt::app {

namespace {

// A value that is empty or only blanks counts as absent.
bool Present(std::string_view value) { return !screen::TrimRight(value).empty(); }

class Lines {
 public:
  void Line(std::string_view text = {}) {
    out_ += text;
    // Every line ends with CR LF, including the last one.
    out_ += "\r\n";
  }
  // Name, address lines, "city state zip", phone.
  void Block(const std::string& name, const std::string& line1, const std::string& line2, const std::string& city,
             const std::string& state, const std::string& zip, const std::string& phone) {
    // The name line is written even when blank, and so is the place line below.
    Line(name);
    if (Present(line1)) Line(line1);
    if (Present(line2)) Line(line2);
    std::string place;
    if (Present(city)) place += city;
    if (Present(state)) place += " " + state;
    if (Present(zip)) place += " " + zip;
    // For example, CITY "X" padded to 25, STATE "NJ" and a blank ZIP give "X", 24 blanks, then "
    // NJ". A blank CITY with a STATE gives a line starting with a blank.
    Line(place);
    // Uses PhonePresent, not Present, because a phone passed through empty still holds its
    // picture's literals.
    if (PhonePresent(phone)) Line(phone);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// The name as the error report shows it: control characters as "?".
std::string Printable(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return name;
}

}  // namespace

bool PhonePresent(std::string_view value) {
  const std::string_view picture = kPhonePicture;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A '9' position of the picture never counts as a literal. So "(   )   -    " returns false,
    // while "(201)..." returns true at the '2'. A non-blank character past the picture's length
    // always counts.
    const bool literal = i < picture.size() && picture[i] != '9' && c == picture[i];
    if (c != ' ' && !literal) return true;
  }
  return false;
}

int WriteFileInOneStep(const std::string& name, const std::string& text) {
  // Never a path: the file stays in the current directory.
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return platform::kErrPathNotFound;
  // An existing file must be one this program could write over.
  int fd = -1;
  // Opened for writing only as a probe. Any error other than "not found", such as a read-only file
  // or a directory, is returned before a new file is begun.
  const int old_err = platform::OpenFile(name, platform::OpenMode::kReadWrite, &fd);
  if (old_err != 0 && old_err != platform::kErrFileNotFound) return old_err;
  platform::FileHandle old_file(fd);
  platform::NewFile file;
  int err = file.Begin(name);
  // Access rights are copied only when a file of that name was found.
  if (err == 0 && old_file.IsOpen()) err = platform::CopyFileAccess(old_file.fd(), file.fd());
  old_file = platform::FileHandle();  // closed before the new file takes the name
  if (err == 0) err = platform::WriteAt(file.fd(), 0, text.data(), text.size());
  if (err == 0) err = file.Commit();
  // The handle is released and closed explicitly, so an error from closing becomes the result.
  if (err == 0) err = platform::FileHandle(file.Release()).Close();
  return err;
}

std::string RadiogramFileName(const MessageRecord& record, const std::string& extension) {
  // For example, MSG_NBR "12  " with extension "TXT" gives "MSG12.TXT". A blank number gives
  // "MSG.TXT".
  return "MSG" + screen::TrimRight(record.MSG_NBR.str()) + "." + extension;
}

std::string RadiogramText(const MessageRecord& r, int16_t word_count) {
  Lines out;
  std::string preamble = base::RightAligned(r.MSG_NBR.str(), 4) + base::RightAligned(r.PRECEDENCE.str(), 2);
  if (Present(r.HANDLING.str())) preamble += " HX" + base::RightAligned(r.HANDLING.str(), 1);
  if (Present(r.HANDL_EXT.str())) preamble += base::RightAligned(r.HANDL_EXT.str(), 6);
  // The word count is the one DrawMessageScreen left in app.word_count. For example, 25 becomes "
  // 25".
  preamble += base::RightAligned(r.STATION.str(), 11) + base::RightAligned(std::to_string(word_count), 4) +
              base::RightAligned(r.ORIGIN.str(), 16) + base::RightAligned(r.FILE_TIME.str(), 5) +
              base::RightAligned(r.FILE_MONTH.str(), 4) + base::RightAligned(r.FILE_DAY.str(), 3);
  out.Line(preamble);
  out.Line();
  out.Block(r.ADDRESSEE.str(), r.ADDR1.str(), r.ADDR2.str(), r.CITY.str(), r.STATE.str(), r.ZIP.str(), r.PHONE.str());
  out.Line();
  for (const std::string& text : {r.TEXT_1.str(), r.TEXT_2.str(), r.TEXT_3.str()})
    if (Present(text)) out.Line(text);
  out.Line();
  out.Block(r.SIGN.str(), r.SIGN_ADR1.str(), r.SIGN_ADR2.str(), r.SIGN_CITY.str(), r.SIGN_ST.str(), r.SIGN_ZIP.str(),
            r.SIGN_PHN.str());
  return std::move(out.text());
}

void WriteRadiogram(const AppState& app) {
  const std::string name = RadiogramFileName(app.record, app.extension);
  const int err = WriteFileInOneStep(name, RadiogramText(app.record, app.word_count));
  // The error number becomes the exit code. The name is shown with control characters replaced by
  // "?".
  if (err != 0) base::Fail(static_cast<int16_t>(err), "(" + Printable(name) + ")");
}

}  // namespace korvelt::app
