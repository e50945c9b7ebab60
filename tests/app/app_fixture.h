// Runs the application in-process on the headless back end, in a fresh
// temporary directory that becomes the current directory.
#ifndef KORVELT_TESTS_APP_APP_FIXTURE_H_
#define KORVELT_TESTS_APP_APP_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/korvelt.h"
#include "app/message.h"
#include "app/message_screen.h"
#include "base/base.h"
#include "db/db.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/key_turns.h"
#include "test_dir.h"

namespace korvelt::app {

// A message by field name; fields not named are blank.
using Message = std::map<std::string, std::string>;

// A record as the engine leaves it after a read: every field full width.
inline MessageRecord Held(const Message& m) {
  MessageRecord r{};
  for (int n = 1; n <= kMessageFieldCount; ++n) {
    const MessageField& p = kMessageFields[n - 1];
    auto it = m.find(p.name);
    std::string value = it == m.end() ? "" : it->second;
    value.resize(static_cast<size_t>(p.width), ' ');
    SetFieldValue(r, n, value);
  }
  return r;
}

// Keys typed in turns. With no turn left the test has lost its way: it
// fails, and Esc, Ctrl-Q and Q are typed until the program ends.
using korvelt::testing::Turn;
using korvelt::testing::Turns;

inline void NextTurn() {
  if (korvelt::testing::TakeTurn("")) return;
  ADD_FAILURE() << "the program waits for a key the test did not plan";
  platform::PushScript("{Esc}{Ctrl-Q}q");
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace("app");
    dir_->Enter();
    platform::StartHeadless();
    platform::ClearExitProcs();
    Turns().clear();
  }
  void TearDown() override {
    platform::ClearExitProcs();
    Turns().clear();
    dir_.reset();
  }

  // Runs the program with the given command-line argument (nullptr: none)
  // and key script; returns its exit code.
  static int Run(const char* script, const char* arg = nullptr) {
    platform::PushScript(script);
    const char* argv[] = {"korvelt", arg, nullptr};
    return RunKorvelt(arg ? 2 : 1, argv, [](std::string*) { return true; });
  }

  // Runs the program through planned turns: the keys, then at each key wait
  // after them the next probe and its keys.
  static int RunTurns(const std::string& keys, const char* arg = nullptr) {
    platform::SetScriptExhaustedHandler(NextTurn);
    return Run(keys.c_str(), arg);
  }
  static void Then(std::function<void()> probe, std::string keys) {
    Turns().push_back({std::move(probe), std::move(keys)});
  }

  static std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static std::string FileText(const std::string& name) {
    const std::vector<uint8_t> f = FileBytes(name);
    return std::string(f.begin(), f.end());
  }
  static bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }
  // What lies beside a file written in one step: names that start with
  // its name and a dot.
  static std::vector<std::string> EntriesBeside(const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().filename().string().rfind(name + ".", 0) == 0) found.push_back(e.path().filename().string());
    return found;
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

  // Field `field` (by name) of record n (from 1) in the file, as stored.
  static std::string StoredField(const std::string& name, int n, const std::string& field) {
    const std::vector<uint8_t> f = FileBytes(name);
    size_t at = 865 + static_cast<size_t>(n - 1) * 481 + 1;
    for (const MessageField& p : kMessageFields) {
      if (field == p.name)
        return std::string(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + p.width);
      at += static_cast<size_t>(p.width);
    }
    ADD_FAILURE() << "no field " << field;
    return "";
  }

  // A message database of the given messages, made by the engine.
  static void MakeMessages(const std::string& name, const std::vector<Message>& messages,
                           const std::vector<int>& deleted = {}) {
    base::StartBase();
    db::StartDb();
    std::remove(name.c_str());  // made anew: creation never replaces a file
    CreateMessageDatabase(name);
    MessageRecord rec{};
    db::USE(name, &rec, kMessageBufferSize);
    for (const Message& m : messages) {
      db::ClearRecord();
      for (const auto& [field, value] : m) {
        int n = 0;
        for (int i = 0; i < kMessageFieldCount; ++i)
          if (field == kMessageFields[i].name) n = i + 1;
        if (n == 0) ADD_FAILURE() << "no field " << field;
        if (n != 0) SetFieldValue(rec, n, value);
      }
      db::APPEND();
    }
    for (int n : deleted) {
      db::GO(n);
      db::DELETE();
    }
    db::CLOSEALL();
    platform::ClearExitProcs();
    platform::StartHeadless();
  }

  // A message database of records numbered as given.
  static void MakeDatabase(const std::string& name, const std::vector<std::string>& numbers) {
    std::vector<Message> messages;
    for (const std::string& n : numbers) messages.push_back({{"MSG_NBR", n}});
    MakeMessages(name, messages);
  }

  std::optional<TestDir> dir_;
};

}  // namespace korvelt::app

#endif  // KORVELT_TESTS_APP_APP_FIXTURE_H_
