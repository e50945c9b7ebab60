// An flmsg radiogram file from outside: any bytes read as one, and what
// reads as a radiogram taken as a message. Checked: nothing crashes; a
// file that reads writes back as bytes that read as the same entries (the
// empty ones left out); the message holds every field at its width and no
// control byte; every note names a tag of the file's fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/m2s.h"
#include "app/message.h"

namespace {

using namespace korvelt;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The entries with a value, as tag and value.
std::vector<std::pair<std::string, std::string>> Kept(const std::vector<app::FlmsgEntry>& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const app::FlmsgEntry& e : list)
    if (!e.value.empty()) out.emplace_back(e.tag, e.value);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  app::FlmsgFile file;
  std::string why;
  if (!app::ParseFlmsg(bytes, &file, &why)) {
    Check(!why.empty(), "refused without a reason");
    return 0;
  }
  app::FlmsgFile again;
  Check(app::ParseFlmsg(app::FormatFlmsg(file), &again, &why), "what it wrote does not read");
  Check(again.version == file.version && again.form == file.form, "version or form changed");
  Check(Kept(again.header) == Kept(file.header) && Kept(again.fields) == Kept(file.fields),
        "entries changed on the way through the file");

  std::vector<std::string> notes;
  const app::MessageRecord r = app::RadiogramFromFlmsg(file, &notes);
  Check(r.deleted == 0, "a new message marked for deletion");
  for (int n = 1; n <= app::kMessageFieldCount; ++n) {
    const std::string v = app::FieldValue(r, n);
    Check(v.size() == static_cast<size_t>(app::kMessageFields[n - 1].width), "a field not at its width");
    for (const char c : v) Check(static_cast<uint8_t>(c) >= 0x20 && c != 0x7F, "a control byte stored");
  }
  for (const std::string& note : notes) {
    const std::string tag = note.substr(0, note.find(':'));
    Check(file.Field(tag) != nullptr, "a note for a tag the file does not have");
  }
  return 0;
}
