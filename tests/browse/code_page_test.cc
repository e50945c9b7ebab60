// The table in the file's code page: the header's byte 29 or NAME.cpg
// names it; text is shown as its characters and what is typed is stored as
// that code page's bytes (UTF-8 never cut inside a character); what the
// code page cannot hold is refused with a message and never stored.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "platform/code_page.h"

namespace korvelt::browse::testing {
namespace {

class CodePageTest : public BrowseTest {
 protected:
  void TearDown() override {
    SetBrowseCodePage(std::nullopt);
    BrowseTest::TearDown();
  }
  // NAME C(width) with these texts (bytes as stored), byte 29 and a .cpg
  // beside it when cpg is not empty.
  void OpenNames(const std::string& name, uint8_t byte29, const std::string& cpg, const std::vector<std::string>& names,
                 uint8_t width = 16) {
    std::vector<std::string> records;
    for (const std::string& n : names) records.push_back(" " + n);
    Bytes file = db::testing::Dbase3({{"NAME", 'C', width}}, records);
    file[29] = byte29;
    db::testing::WriteBytes(name, file);
    const std::string stem = name.substr(0, name.find('.'));
    if (!cpg.empty()) db::testing::WriteBytes(stem + ".cpg", Bytes(cpg.begin(), cpg.end()));
    db::SELECT(1);
    ASSERT_TRUE(UseAnyFile(name, &buffer_)) << base::Shared().ErrorText;
  }
  // Field 1 of record n as the file holds it.
  std::string Stored(const std::string& name, int n, size_t width = 16) const {
    return RecordText(FileBytes(name), n).substr(1, width);
  }
  static std::string Padded(std::string s, size_t width = 16) {
    s.resize(width, ' ');
    return s;
  }
  // The message row while a browse runs (the message of a field: row 2).
  static std::string Message() { return Row(2).substr(18); }
};

TEST_F(CodePageTest, TextIsShownInTheFilesCodePage) {
  // clang-format off
  const struct {
    uint8_t byte29;
    std::string cpg;
    std::string stored;
    std::string shown;
  } cases[] = {
      {0x57, "", "C\xF4te d'Ivoire", "C\u00F4te d'Ivoire"},
      {0x57, "", "S\xE3o Tom\xE9", "S\u00E3o Tom\u00E9"},
      {0x03, "", "\x80 5, \x93ok\x94", "\u20AC 5, \u201Cok\u201D"},
      {0x00, "1252", "S\xE3o Tom\xE9", "S\u00E3o Tom\u00E9"},
      {0x02, "", "K\x9B" "benhavn", "K\u00F8benhavn"},
      {0x64, "", "\x9D\xA2" "d\xAB", "\u0141\u00F3d\u017A"},
      {0x65, "", "\x8C\xAE\xE1\xAA\xA2\xA0", "\u041C\u043E\u0441\u043A\u0432\u0430"},
      {0x26, "", "\x8C\xAE\xE1\xAA\xA2\xA0", "\u041C\u043E\u0441\u043A\u0432\u0430"},
      {0x00, "UTF-8", "Z\xC3\xBCrich \xD0\x96", "Z\u00FCrich \u0416"},
      {0x57, "utf-8\n", "Z\xC3\xBCrich", "Z\u00FCrich"},  // the .cpg before the header
      {0x00, "ISO-8859-1", "Caf\xE9", "Caf\u00E9"},
      {0x00, "", "Z\x81rich \xC9\xCD", "Z\u00FCrich \u2554\u2550"},  // stated nowhere: 437
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string name = "F" + std::to_string(++i) + ".DBF";
    OpenNames(name, c.byte29, c.cpg, {c.stored});
    const Bytes before = FileBytes(name);
    Then([&] { EXPECT_EQ(Shown(1, 16, 3, 3), c.shown); });
    BROWSE("");
    EXPECT_EQ(FileBytes(name), before) << "a look writes nothing";
  }
  // clang-format on
}

TEST_F(CodePageTest, TypedTextIsStoredAsTheCodePagesBytes) {
  // clang-format off
  // A Windows-1252 file as it states it in its header, and one whose .cpg
  // says it; a typed character starts the edit as a letter does.
  for (const auto& [byte29, cpg] : {std::pair<uint8_t, std::string>{0x57, ""}, {0x00, "1252"}}) {
    SCOPED_TRACE(int{byte29});
    db::CLOSEALL();
    OpenNames("W.DBF", byte29, cpg, {"C\xF4te d'Ivoire", "S\xE3o Tom\xE9"});
    Then(nullptr, "{Ctrl-Y}Z{\u00FC}rich{Enter}{Down}{\u00C5}{\u20AC}{\u00E3}{Enter}");
    Then([&] {
      EXPECT_EQ(Stored("W.DBF", 1), Padded("Z\xFCrich"));
      EXPECT_EQ(Stored("W.DBF", 2), Padded("\xC5\x80\xE3 Tom\xE9"));
      EXPECT_EQ(Shown(1, 16, 3, 4), "Z\u00FCrich,\u00C5\u20AC\u00E3 Tom\u00E9");
    });
    BROWSE("");
  }
  // clang-format on
}

TEST_F(CodePageTest, ACharacterTheCodePageLacksIsRefusedAndTheFileStaysAsItWas) {
  // clang-format off
  const struct {
    uint8_t byte29;
    const char* typed;
    std::string message;
  } cases[] = {
      {0x57, "{\u0416}", "Not in code page 1252: \u0416  Press any key..."},
      {0x65, "{\u00FC}", "Not in code page 866: \u00FC  Press any key..."},
      {0x00, "{\u20AC}", "Not in code page 437: \u20AC  Press any key..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    db::CLOSEALL();
    OpenNames("R.DBF", c.byte29, "", {"abc"});
    const Bytes before = FileBytes("R.DBF");
    Then(nullptr, std::string("{F2}") + c.typed);
    Then([&] { EXPECT_EQ(Message(), c.message); }, "x{Enter}");
    Then([&] {
      EXPECT_EQ(FileBytes("R.DBF"), before);
      EXPECT_EQ(Shown(1, 16, 3, 3), "abc");
    });
    BROWSE("");
  }
  // clang-format on
}

TEST_F(CodePageTest, Utf8IsNeverCutInsideACharacterAndKeepsBytesThatAreNoUtf8) {
  // clang-format off
  // NAME C(8): "Zürich" takes 7 of its bytes; "ab", a byte that begins no
  // character, "cd".
  OpenNames("U.DBF", 0x00, "UTF-8", {"Z\xC3\xBCrich", "ab\xFF" "cd"}, 8);
  Then([&] { EXPECT_EQ(Shown(1, 8, 3, 4), "Z\u00FCrich,ab\uFFFDcd"); }, "{F2}{\u00FC}");
  Then([&] { EXPECT_EQ(Message(), "No room: the field holds 8 bytes of UTF-8  Press any key..."); },
       "xs{Enter}{Down}{F2}{\u00E9}{Enter}");
  Then([&] {
    EXPECT_EQ(Stored("U.DBF", 1, 8), "Z\xC3\xBCrichs") << "one byte was left: an s fits, a \u00FC does not";
    EXPECT_EQ(Stored("U.DBF", 2, 8), "ab\xFF" "cd\xC3\xA9 ") << "the other bytes as they were";
    EXPECT_EQ(Shown(1, 8, 3, 4), "Z\u00FCrichs,ab\uFFFDcd\u00E9");
  });
  BROWSE("");
  // clang-format on
}

TEST_F(CodePageTest, TheCodePageGivenOverridesTheFiles) {
  // clang-format off
  OpenNames("O.DBF", 0x57, "", {"\x8C\xAE\xE1\xAA\xA2\xA0"});
  SetBrowseCodePage(platform::CodePage::k866);
  EXPECT_EQ(BrowseCodePage(), platform::CodePage::k866);
  Then([&] { EXPECT_EQ(Shown(1, 16, 3, 3), "\u041C\u043E\u0441\u043A\u0432\u0430"); }, "{F2} {\u0416}{Enter}");
  Then([&] { EXPECT_EQ(Stored("O.DBF", 1), Padded("\x8C\xAE\xE1\xAA\xA2\xA0 \x86")); });
  BROWSE("");
  SetBrowseCodePage(std::nullopt);
  EXPECT_EQ(BrowseCodePage(), platform::CodePage::k1252) << "the file's own again";
  // clang-format on
}

}  // namespace
}  // namespace korvelt::browse::testing
