// Runs the application in-process on the headless back end, in a fresh
// temporary directory that becomes the current directory.
#ifndef KORVELT_TESTS_APP_APP_FIXTURE_H_
#define KORVELT_TESTS_APP_APP_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/korvelt.h"
#include "app/message.h"
#include "base/base.h"
#include "db/db.h"
#include "platform/exit.h"
#include "platform/headless.h"

namespace korvelt::app {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvelt-app-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_dir_ = get_current_dir_name();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    platform::StartHeadless();
    platform::ClearExitProcs();
  }
  void TearDown() override {
    platform::ClearExitProcs();
    ASSERT_EQ(chdir(old_dir_), 0);
    free(old_dir_);
    const std::string cmd = "rm -rf " + dir_;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Runs the program with the given command-line argument (nullptr: none)
  // and key script; returns its exit code.
  static int Run(const char* script, const char* arg = nullptr) {
    platform::PushScript(script);
    const char* argv[] = {"korvelt", arg, nullptr};
    return RunKorvelt(arg ? 2 : 1, argv, [](std::string*) { return true; });
  }

  static std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  static uint32_t HeaderCount(const std::vector<uint8_t>& f) {
    return f[4] | f[5] << 8 | f[6] << 16 | static_cast<uint32_t>(f[7]) << 24;
  }

  // Message numbers (MSG_NBR, trimmed) and deletion marks of every record.
  static std::vector<std::string> Records(const std::string& name) {
    const std::vector<uint8_t> f = FileBytes(name);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < HeaderCount(f); ++i) {
      const size_t at = 865 + i * 481;
      std::string nbr(f.begin() + at + 1, f.begin() + at + 5);
      while (!nbr.empty() && nbr.back() == ' ') nbr.pop_back();
      out.push_back((f[at] == '*' ? "*" : "") + nbr);
    }
    return out;
  }

  // A message database of records numbered as given, made by the engine.
  static void MakeDatabase(const std::string& name, const std::vector<std::string>& numbers) {
    base::StartBase();
    db::StartDb();
    CreateMessageDatabase(name);
    MessageRecord rec{};
    db::USE(name, &rec, kMessageBufferSize);
    for (const std::string& n : numbers) {
      db::ClearRecord();
      rec.MSG_NBR.assign(n);
      db::APPEND();
    }
    db::CLOSEALL();
    platform::ClearExitProcs();
    platform::StartHeadless();
  }

  std::string dir_;
  char* old_dir_ = nullptr;
};

}  // namespace korvelt::app

#endif  // KORVELT_TESTS_APP_APP_FIXTURE_H_
