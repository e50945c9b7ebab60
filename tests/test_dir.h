// The one temporary directory of a test: made fresh and empty under
// $KORVELT_TEST_TMP (set by ctest to the build tree) or the system's
// temporary directory, optionally entered, and removed with everything in
// it when it goes (entries a test made read-only included), after the
// working directory it replaced is restored.
#ifndef KORVELT_TESTS_TEST_DIR_H_
#define KORVELT_TESTS_TEST_DIR_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace korvelt {

class TestDir {
 public:
  // tag names the directory ("korvelt-" + tag + "-XXXXXX") for whoever
  // finds one left by a killed run.
  explicit TestDir(std::string_view tag) {
    namespace fs = std::filesystem;
    const char* root = std::getenv("KORVELT_TEST_TMP");
    const fs::path base = root && *root ? fs::path(root) : fs::temp_directory_path();
    std::error_code ignored;
    fs::create_directories(base, ignored);
    std::string tmpl = (base / ("korvelt-" + std::string(tag) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "cannot make a directory like " << tmpl;
    path_ = tmpl;
  }
  ~TestDir() {
    namespace fs = std::filesystem;
    std::error_code err;
    if (!old_cwd_.empty()) fs::current_path(old_cwd_, err);
    // Whatever a test made read-only must be writable to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, err); !err && it != fs::recursive_directory_iterator();
         it.increment(err))
      if (it->is_directory(err) && !it->is_symlink(err))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, err);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, err);
    fs::remove_all(path_, err);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  // Makes the directory the working directory until this goes.
  void Enter() {
    if (old_cwd_.empty()) old_cwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }

  const std::string& path() const { return path_; }
  // The path of name inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
  std::string old_cwd_;
};

}  // namespace korvelt

#endif  // KORVELT_TESTS_TEST_DIR_H_
