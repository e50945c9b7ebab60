/*
 * Turns anchor and node records of an .IND file to and from their bytes, with integers through the
 * little-endian platform helpers, and derives the file and directory names around an index path.
 */
#include "index/ind_format.h"
#include "platform/bytes.h"

#include "base/base.h"

namespace korvelt::index {

void EncodeAnchor(const Anchor& a, uint8_t* out) {
  // Low byte first, so the version 0x5431 is stored as 0x31 0x54.
  out[0] = static_cast<uint8_t>(a.Version);
  out[1] = static_cast<uint8_t>(a.Version >> 8);
  platform::PutI32(out + 2, a.FirstRec);
  platform::PutI32(out + 6, a.LastRec);
  out[10] = a.KeyLen;
  out[11] = a.AtBOF;
  out[12] = a.AtEOF;
  platform::PutI32(out + 13, a.IndexedRecs);
  std::memcpy(out + 17, a.Unused, 4);
}

Anchor DecodeAnchor(const uint8_t* in) {
  Anchor a;
  a.Version = static_cast<uint16_t>(in[0] | in[1] << 8);
  a.FirstRec = platform::GetI32(in + 2);
  a.LastRec = platform::GetI32(in + 6);
  a.KeyLen = in[10];
  a.AtBOF = in[11];
  a.AtEOF = in[12];
  a.IndexedRecs = platform::GetI32(in + 13);
  std::memcpy(a.Unused, in + 17, 4);
  return a;
}

void EncodeNode(const Node& n, uint8_t key_len, uint8_t* out) {
  platform::PutI32(out, n.RecNum);
  platform::PutI32(out + 4, n.NodeNum);
  platform::PutI32(out + 8, n.Right);
  platform::PutI32(out + 12, n.Left);
  platform::PutI32(out + 16, n.Parent);
  out[20] = key_len;
  // Copies at most L key bytes and zero-fills the rest: with L 4 and a 2-byte key, 2 bytes are
  // copied and 2 zeros follow.
  const size_t have = n.KeyLength < key_len ? n.KeyLength : key_len;
  platform::CopyBytes(out + 21, reinterpret_cast<const uint8_t*>(n.Key), have);
  std::memset(out + 21 + have, 0, key_len - have);
}

std::string IndexPathFor(std::string_view file_name) {
  const size_t slash = file_name.rfind('/');
  const size_t base_at = slash == std::string_view::npos ? 0 : slash + 1;
  // Only the last component is checked for a dot: "a.b/NAME" still gets ".IND", while "a/b.x" is
  // used as given.
  if (file_name.substr(base_at).find('.') != std::string_view::npos) return std::string(file_name);
  return base::TrimRight(file_name) + ".IND";
}

std::string DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A path like "/x" has its slash at 0, which would otherwise give an empty directory.
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace korvelt::index
