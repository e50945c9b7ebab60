#include "db/create.h"

#include <cstring>
#include <string>

#include "base/base.h"
#include "base/error.h"
#include "db/dbf_format.h"
#include "base/fault.h"
#include "db/internal/record_file.h"
#include "platform/clock.h"
#include "platform/error_numbers.h"
#include "platform/file.h"
#include "platform/new_file.h"

namespace korvelt::db {

namespace {

// Puts the finished image under the name (at the end of any symbolic
// links) in one step, so the name holds the old file or the whole new one.
// The new file is locked before it has the name, and a file that has the
// name is replaced only while this program holds its lock too: a second
// program that finds the name missing at the same instant, or one that
// has the file open, never loses its file to this one.
base::Fault WriteInPlace(const std::string& name, const uint8_t* image, size_t size, bool replace) {
  const std::string unable = "Unable to write to " + name + ". (CREATEDBF)";
  const std::string target = platform::ResolveLinks(name);
  platform::NewFile file;
  auto failed = [&](int err) {
    const std::string& way = file.InTheWay();
    return base::Failed(err, way.empty() ? unable : unable + " " + way + " is in the way.");
  };
  if (int err = file.Begin(target)) return failed(err);
  if (int err = platform::LockFile(file.fd())) return failed(err);
  if (int err = platform::WriteAt(file.fd(), 0, image, size)) return failed(err);
  int err = file.Commit(platform::NewFile::Placement::kOnlyIfFree);
  if (err != 0 && file.NameTaken() && !replace) return {};  // another program's file stays
  if (err != 0 && file.NameTaken()) {
    platform::FileHandle old;
    int fd = -1;
    // Read-only is enough to be refused by a writer's lock.
    err = platform::OpenFile(target, platform::OpenMode::kRead, &fd);
    if (err == 0) {
      old = platform::FileHandle(fd);
      err = platform::LockFile(fd);
      if (err == platform::kErrInUse)
        return base::Failed(err, "File: " + name + " is in use by another program. (CREATEDBF)");
    }
    if (err == 0) err = file.Commit(platform::NewFile::Placement::kReplace);
  }
  if (err != 0) return failed(err);
  if (int close_err = platform::CloseFile(file.Release())) return base::Failed(close_err, "(" + name + ")");
  return {};
}

void Create(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields, bool replace) {
  const std::string name(file_name.substr(0, kNameMax));
  base::Shared().ErrorText.clear();
  scratch = WorkArea{};  // its contents on entry do not matter
  scratch.FieldCount = count;
  if (count > kMaxFields) return base::Report(base::Failed(platform::kErrParameter, "Too many fields. (CREATEDBF)"));

  // The whole file: header image, then the end byte.
  uint8_t image[kMaxHeaderCreated + 1] = {};
  const size_t header_len = kDescriptorSize * (size_t{count} + 1) + 1;
  bool has_memo = false;
  size_t rec_len = 1;
  for (int i = 0; i < count; ++i) {
    FieldDef& f = fields[i];
    if (f.Name.size() > kFieldNameMax) f.Name.resize(kFieldNameMax);
    f.Name = base::UpperAscii(f.Name);
    f.Type = base::UpperAscii(f.Type);
    if (!ValidFieldType(f.Type)) return base::Report(base::CodeOnly(platform::kErrFieldType));
    if (f.Type == 'L') f.Len = 1;
    if (f.Type == 'D') f.Len = 8;
    if (f.Type == 'M') {
      f.Len = 10;
      has_memo = true;
    }
    if (f.Type != 'N') f.Dec = 0;
    // A field of no width makes a file that cannot be opened.
    if (f.Len == 0)
      return base::Report(base::Failed(
          platform::kErrFieldType, "Field: " + f.Name + " (" + std::string(1, f.Type) + ") has length 0. (CREATEDBF)"));
    PutDescriptor(image, static_cast<size_t>(i), RawField{f.Name, f.Type, f.Len, f.Dec});
    rec_len += f.Len;
  }
  PutNewHeader(image, has_memo, count, static_cast<uint16_t>(rec_len));
  const platform::Date today = platform::Today();
  StampHeader(image, false, today, 0);
  image[header_len] = kEndOfFile;

  // The scratch workarea as the file's own would be, freed again below.
  if (!scratch.RecBuf.Allocate(rec_len))
    return base::Report(base::Failed(platform::kErrMemory, "Not enough memory for record buffer. (CREATEDBF)"));
  std::memset(scratch.RecBuf.get(), ' ', rec_len);
  if (!scratch.Fields.Allocate(count)) {
    scratch.RecBuf.reset();
    return base::Report(base::Failed(platform::kErrMemory, "Not enough memory for field list. (CREATEDBF)"));
  }
  uint16_t offset = 1;
  for (int i = 0; i < count; ++i) {
    scratch.Fields[i] = fields[i];
    scratch.Fields[i].Offset = offset;
    offset = static_cast<uint16_t>(offset + fields[i].Len);
  }
  scratch.Name = name;
  scratch.Path = name;
  scratch.HasMemo = has_memo;
  scratch.HeaderLen = static_cast<uint16_t>(header_len);
  scratch.RecLen = static_cast<uint16_t>(rec_len);
  scratch.RecCount = 0;
  std::memcpy(scratch.Header, image, kHeaderPrefix);
  scratch.LastUpdate = LastUpdateText(static_cast<uint8_t>(today.month), static_cast<uint8_t>(today.day),
                                      static_cast<uint8_t>(today.year - 1900));

  const base::Fault fault = WriteInPlace(name, image, header_len + 1, replace);
  scratch.RecBuf.reset();
  scratch.Fields.reset();
  scratch.State = kClosed;
  base::Conclude(fault);
}

}  // namespace

void CREATEDBF(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields) {
  Create(scratch, file_name, count, fields, true);
}

void CreateDbfIfMissing(WorkArea& scratch, std::string_view file_name, uint8_t count, FieldDef* fields) {
  Create(scratch, file_name, count, fields, false);
}

}  // namespace korvelt::db
