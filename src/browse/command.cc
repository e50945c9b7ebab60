#include "browse/command.h"

#include <algorithm>

#include "db/db.h"
#include "screen/text.h"

namespace korvelt::browse {

namespace {

constexpr char kQuote = '"';
// The keywords that take what follows them, as found in the prepared text.
constexpr std::string_view kFieldList = "FIELDS [";
constexpr std::string_view kFreeze = "FREEZE ";
constexpr std::string_view kLock = "LOCK ";
constexpr std::string_view kFirstField = "FIRSTFIELD=";
constexpr char kHeldBlank = '\0';  // a blank inside quotes while parsing

// Outside quotes upper case; inside quotes (a quote toggles, and belongs to
// the inside) blanks held as kHeldBlank, so that a heading is one word.
std::string Prepare(std::string_view command) {
  std::string s(command.substr(0, kMaxCommand));
  bool inside = false;
  for (char& c : s) {
    if (c == kQuote) inside = !inside;
    if (inside) {
      if (c == ' ') c = kHeldBlank;
    } else {
      c = screen::UpperChar(c);
    }
  }
  return s;
}

// Commas to blanks, outer blanks trimmed, one blank at the end, runs of
// blanks made one, held blanks given back.
std::string NormaliseList(std::string list) {
  std::replace(list.begin(), list.end(), ',', ' ');
  list = screen::TrimLeft(screen::TrimRight(list));
  list += ' ';
  std::string out;
  for (char c : list)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  std::replace(out.begin(), out.end(), kHeldBlank, ' ');
  return out;
}

void ParseFieldList(const std::string& text, BrowseSettings* settings) {
  const std::string list = NormaliseList(text);
  const size_t n = list.size();
  size_t p = 0;
  // A quoted heading at p is passed over: its words are never names.
  auto heading_at = [&](size_t at, std::string* heading) {
    if (at >= n || list[at] != kQuote) return false;
    const size_t close = list.find(kQuote, at + 1);
    if (close == std::string::npos) return false;
    if (heading) *heading = list.substr(at + 1, close - at - 1);
    p = close + 1;
    if (p < n && list[p] == ' ') ++p;
    return true;
  };
  while (p < n) {
    if (heading_at(p, nullptr)) continue;  // a heading without a name before it
    size_t end = list.find(' ', p);
    if (end == std::string::npos) end = n;
    std::string word = list.substr(p, end - p);
    p = end + 1;
    bool editable = true;
    if (!word.empty() && word[0] == '-') {
      word.erase(0, 1);
      editable = false;
    }
    const uint16_t field = word.empty() ? 0 : db::FieldNo(word);
    const bool taken = std::any_of(settings->columns.begin(), settings->columns.end(),
                                   [&](const BrowseColumn& c) { return c.field == field; });
    const bool accepted = field != 0 && !taken && settings->columns.size() < static_cast<size_t>(kMaxColumns);
    if (accepted) settings->columns.push_back({field, editable});
    std::string heading;
    if (heading_at(p, &heading) && accepted) settings->headings.push_back({field, heading});
  }
}

// The text after the keyword up to the next blank.
std::string Argument(const std::string& s, size_t keyword_end) {
  const size_t end = s.find(' ', keyword_end);
  return s.substr(keyword_end, end == std::string::npos ? std::string::npos : end - keyword_end);
}

}  // namespace

BrowseSettings ParseCommand(std::string_view command) {
  BrowseSettings settings;
  std::string s = Prepare(command);

  if (s.find("FIELDS ") != std::string::npos) {
    const size_t open = s.find(kFieldList);
    if (open != std::string::npos) {
      const size_t from = open + kFieldList.size();
      const size_t close = s.find(']', from);
      // Cut out, so that nothing in the list is taken for a keyword.
      if (close == std::string::npos) {
        const std::string list = s.substr(from);
        s.erase(open);
        ParseFieldList(list, &settings);
      } else {
        const std::string list = s.substr(from, close - from);
        s.erase(open, close - open + 1);
        ParseFieldList(list, &settings);
      }
    }
  }

  auto has = [&](const char* keyword) { return s.find(keyword) != std::string::npos; };
  settings.no_menu = has("NOMENU");
  settings.no_status = has("NOSTATUS");
  settings.no_modify = has("NOMODIFY");
  settings.no_append = has("NOAPPEND");
  settings.no_pack = has("NOPACK");
  settings.no_delete = has("NODELETE");
  settings.no_follow = has("NOFOLLOW");
  settings.no_prompt = has("NOPROMPT");
  settings.command = has("COMMAND");

  if (const size_t at = s.find(kFreeze); at != std::string::npos) {
    settings.frozen_field = db::FieldNo(Argument(s, at + kFreeze.size()));
    settings.freeze = settings.frozen_field != 0;
  }
  if (const size_t at = s.find(kLock); at != std::string::npos) {
    const int lock = screen::StrToInt(Argument(s, at + kLock.size()));
    settings.lock = lock < 0 || lock > db::FieldCount() ? 0 : lock;
  }
  if (const size_t at = s.find(kFirstField); at != std::string::npos)
    settings.first_field = db::FieldNo(Argument(s, at + kFirstField.size()));
  return settings;
}

std::string HeadingOf(const BrowseSettings& settings, uint16_t field) {
  for (const BrowseHeading& h : settings.headings)
    if (h.field == field) return h.text;
  return db::Field(field);
}

}  // namespace korvelt::browse
