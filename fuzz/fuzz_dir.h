// What the fuzz targets that work on files share: a fresh directory of
// their own for the whole run, and an input written whole into a file.
#ifndef KORVELT_FUZZ_FUZZ_DIR_H_
#define KORVELT_FUZZ_FUZZ_DIR_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvelt::fuzz {

// Makes /tmp/korvelt-<tag>-fuzz-XXXXXX and enters it, at the first call of
// the run only; aborts when it cannot.
inline void EnterScratchDirectoryOnce(const char* tag) {
  static bool entered = false;
  if (entered) return;
  std::string dir = std::string("/tmp/korvelt-") + tag + "-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  entered = true;
}

// Replaces file name with size bytes of data; aborts when it cannot.
inline void WriteWholeFile(const char* name, const void* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace korvelt::fuzz

#endif  // KORVELT_FUZZ_FUZZ_DIR_H_
