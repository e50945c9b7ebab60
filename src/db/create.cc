#include "db/create.h"

#include <cstring>
#include <new>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "db/record_file.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace korvelt::db {

namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void CREATEDBF(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields) {
  const std::string name(file_name.substr(0, kNameMax));
  base::SharedState& s = base::Shared();
  s.ErrorText.clear();
  // The scratch record's contents do not matter: start it afresh without
  // touching whatever it may point to.
  scratch.~WorkArea();
  new (&scratch) WorkArea();
  scratch.FieldCount = count;
  if (count > kMaxFields) {
    base::Fail(base::kErrParameter, "Too many fields. (CREATEDBF)");
    return;
  }

  // The header image, then one zero byte where the end byte will go.
  const size_t header_len = 32 * (size_t{count} + 1) + 1;
  uint8_t image[kMaxHeaderRead + 1] = {};
  bool has_memo = false;
  size_t rec_len = 1;
  for (int i = 0; i < count; ++i) {
    FieldDef& f = fields[i];
    if (f.Name.size() > kFieldNameMax) f.Name.resize(kFieldNameMax);
    for (char& c : f.Name) c = UpperChar(c);
    f.Type = UpperChar(f.Type);
    if (!ValidFieldType(f.Type)) {
      base::FailCode(base::kErrFieldType);
      return;
    }
    if (f.Type == 'L') f.Len = 1;
    if (f.Type == 'D') f.Len = 8;
    if (f.Type == 'M') {
      f.Len = 10;
      has_memo = true;
    }
    if (f.Type != 'N') f.Dec = 0;
    uint8_t* d = image + 32 * (i + 1);
    std::memcpy(d, f.Name.data(), f.Name.size());
    d[11] = static_cast<uint8_t>(f.Type);
    d[16] = f.Len;
    d[17] = f.Dec;
    rec_len += f.Len;
  }
  image[0] = has_memo ? kVersionDbase3Memo : kVersionDbase3;
  PutU16(image + 8, static_cast<uint16_t>(header_len));
  PutU16(image + 10, static_cast<uint16_t>(rec_len));
  image[32 * (size_t{count} + 1)] = kTerminator;

  scratch.Name = name;
  scratch.Path = name;
  const std::string unable = "Unable to write to " + name + ". (CREATEDBF)";
  int fd = -1;
  if (int err = platform::OpenFile(name, platform::OpenMode::kCreate, &fd)) {
    base::Fail(static_cast<int16_t>(err), unable);
    return;
  }
  if (int err = platform::WriteAt(fd, 0, image, header_len + 1)) {
    platform::CloseFile(fd);
    base::Fail(static_cast<int16_t>(err), unable);
    return;
  }
  scratch.File = fd;
  scratch.State = kAppended;
  scratch.RecCount = 0;
  scratch.HasMemo = has_memo;
  scratch.HeaderLen = static_cast<uint16_t>(header_len);
  scratch.RecLen = static_cast<uint16_t>(rec_len);
  std::memcpy(scratch.Header, image, kHeaderPrefix);
  const platform::Date today = platform::Today();
  scratch.LastUpdate = LastUpdateText(static_cast<uint8_t>(today.month), static_cast<uint8_t>(today.day),
                                      static_cast<uint8_t>(today.year - 1900));

  auto out_of_memory = [&](const char* text) {
    platform::CloseFile(fd);
    platform::RemoveFile(name);
    ReleaseWorkArea(scratch);
    base::Fail(base::kErrMemory, text);
  };
  scratch.RecBuf = static_cast<uint8_t*>(platform::TryAllocate(rec_len));
  if (!scratch.RecBuf) {
    scratch.File = -1;
    return out_of_memory("Not enough memory for record buffer. (CREATEDBF)");
  }
  std::memset(scratch.RecBuf, ' ', rec_len);
  void* list = platform::TryAllocate(sizeof(FieldDef) * (count ? count : 1));
  if (!list) {
    scratch.File = -1;
    return out_of_memory("Not enough memory for field list. (CREATEDBF)");
  }
  scratch.Fields = static_cast<FieldDef*>(list);
  uint16_t offset = 1;
  for (int i = 0; i < count; ++i) {
    new (&scratch.Fields[i]) FieldDef(fields[i]);
    scratch.Fields[i].Offset = offset;
    offset = static_cast<uint16_t>(offset + fields[i].Len);
  }

  CloseDbf(scratch);
  base::HaltCheck();
}

}  // namespace korvelt::db
