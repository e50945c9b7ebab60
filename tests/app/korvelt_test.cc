#include "app/korvelt.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <cstdio>

#include "app_fixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace korvelt::app {
namespace {

TEST(Extension, FromTheFirstArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* extension;
  } cases[] = {
      {{"korvelt"}, "DBF"},
      {{"korvelt", "msg"}, "MSG"},
      {{"korvelt", "x"}, "X"},
      {{"korvelt", "T1~"}, "T1~"},
      {{"korvelt", "a-_"}, "A-_"},
      {{"korvelt", "abcd"}, "DBF"},
      {{"korvelt", "msg", "more"}, "MSG"},
      // Anything but 1 to 3 printable characters is ignored.
      {{"korvelt", ""}, "DBF"},
      {{"korvelt", " "}, "DBF"},
      {{"korvelt", "a b"}, "DBF"},
      {{"korvelt", "\t"}, "DBF"},
      {{"korvelt", "a\x1b"}, "DBF"},
      {{"korvelt", "\x7f"}, "DBF"},
      {{"korvelt", "\xc3\xa9"}, "DBF"},  // e acute in UTF-8
      {{"korvelt", "a/b"}, "DBF"},       // never a path
      {{"korvelt", ".."}, "DBF"},
      {{"korvelt", "."}, "DBF"},
      {{"korvelt", "*"}, "DBF"},
      {{"korvelt", "db?"}, "DBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionFrom(static_cast<int>(c.args.size()), c.args.data()), c.extension)
        << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
}

TEST(CommandKeys, MapToCommandLetters) {
  namespace scan = platform::scan;
  struct Case {
    uint8_t key, scan_code;
    char command;
  } cases[] = {
      {'n', 0, 'N'},       {'N', 0, 'N'},       {'q', 0, 'Q'},         {'h', 0, 'H'},
      {'w', 0, 'W'},       {'c', 0, 'C'},       {0, scan::kDown, 'N'}, {0, scan::kUp, 'P'},
      {0, scan::kF1, 'H'}, {0, scan::kPgDn, 0}, {0, scan::kHome, 0},   {0, scan::F(2), 0},
      {0, 0, 0},           {'z', 0, 0},         {'1', 0, 0},           {' ', 0, 0},
      {13, 0, 0},          {27, 0, 0},          {0x87, 0, 0},  // c with cedilla upper-cases to 0x80, no command
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandForKey(c.key, c.scan_code), c.command) << "key " << int(c.key) << " scan " << int(c.scan_code);
}

TEST_F(AppTest, NewDatabaseIsCreatedWithOneBlankMessage) {
  platform::SetFakeClock({2024, 3, 15}, 0);
  EXPECT_EQ(Run("q"), 0);
  const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  ASSERT_EQ(f.size(), 865u + 481u + 1u);
  EXPECT_EQ(f[0], 0x03);
  EXPECT_EQ(f[1], 124);
  EXPECT_EQ(f[2], 3);
  EXPECT_EQ(f[3], 15);
  EXPECT_EQ(HeaderCount(f), 1u);
  EXPECT_EQ(f[8] | f[9] << 8, 865);
  EXPECT_EQ(f[10] | f[11] << 8, 481);
  EXPECT_EQ(f[864], 0x0D);
  EXPECT_EQ(std::string(f.begin() + 865, f.begin() + 865 + 481), std::string(481, ' '));
  EXPECT_EQ(f.back(), 0x1A);
}

TEST_F(AppTest, ArgumentChoosesTheDataFile) {
  EXPECT_EQ(Run("q", "msg"), 0);
  EXPECT_EQ(FileBytes("KORVELT.MSG").size(), 865u + 481u + 1u);
  EXPECT_TRUE(FileBytes("KORVELT.DBF").empty());
  EXPECT_EQ(App().data_file, "KORVELT.MSG");
}

TEST_F(AppTest, ExistingEmptyDatabaseGetsOneBlankMessage) {
  MakeDatabase("KORVELT.DBF", {});
  ASSERT_EQ(FileBytes("KORVELT.DBF").size(), 866u);
  EXPECT_EQ(Run("q"), 0);
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{""}));
}

TEST_F(AppTest, LowerCaseDataFileOfAnotherProgramIsTheDataFile) {
  MakeMessages("korvelt.dbf", {{{"MSG_NBR", "7"}}});
  EXPECT_EQ(Run("q"), 0);
  EXPECT_FALSE(Exists("KORVELT.DBF")) << "a second data file was created beside it";
  EXPECT_EQ(Records("korvelt.dbf"), (std::vector<std::string>{"7"}));
}

TEST_F(AppTest, NavigationAndDeletionMarks) {
  struct Case {
    const char* script;
    std::vector<std::string> records;
  } cases[] = {
      {"dq", {"*1", "2", "3"}},
      {"ndq", {"1", "*2", "3"}},
      {"NNNNDQ", {"1", "2", "*3"}},  // N on the last stays on the last
      {"odq", {"1", "2", "*3"}},
      {"otdq", {"*1", "2", "3"}},
      {"ppdq", {"*1", "2", "3"}},  // P on the first stays on the first
      {"opdq", {"1", "*2", "3"}},
      {"{Down}{Down}d{Up}dq", {"1", "*2", "*3"}},
      {"ddq", {"1", "2", "3"}},                                    // D twice unmarks
      {"{PgDn}{Home}{F2}{End}x{Esc}{Enter}dq", {"*1", "2", "3"}},  // ignored keys
  };
  for (const Case& c : cases) {
    MakeDatabase("KORVELT.DBF", {"1", "2", "3"});
    EXPECT_EQ(Run(c.script), 0) << c.script;
    EXPECT_EQ(Records("KORVELT.DBF"), c.records) << c.script;
  }
}

TEST_F(AppTest, PurgeRemovesMarkedMessagesAndGoesToTheTop) {
  MakeDatabase("KORVELT.DBF", {"1", "2", "3", "4", "5"});
  // Mark 2 and 4, purge, then mark the current record: the first.
  EXPECT_EQ(Run("ndnndcdq"), 0);
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"*1", "3", "5"}));
  const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  EXPECT_EQ(f.size(), 865u + 3 * 481u + 1u);
  EXPECT_EQ(f.back(), 0x1A);
}

// A purge that leaves no message appends one blank message and commits, as
// start-up does: there is always a record to show, edit and write.
TEST_F(AppTest, PurgeOfEveryMessageLeavesOneBlankMessage) {
  // clang-format off
  MakeDatabase("KORVELT.DBF", {"1", "2"});
  Then(
      [] {
        EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{""}));
        EXPECT_EQ(FileBytes("KORVELT.DBF").size(), 865u + 481u + 1u);
        EXPECT_EQ(platform::TextAt(1, 1, 21), "Record #    1 of    1");
      },
      "e5{PgDn}");
  Then([] { EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"5"})); }, "q");
  EXPECT_EQ(RunTurns("dndc"), 0);
  // clang-format on
}

// The screen as the operator sees it between keys.
TEST_F(AppTest, MenuLinesInTheApplicationColours) {
  platform::SetScriptExhaustedHandler([] {
    EXPECT_EQ(platform::ScreenRowText(22), std::string("  ") + kMenuLine);
    EXPECT_EQ(platform::ScreenRowText(23), std::string(33, ' ') + kHelpHint);
    EXPECT_EQ(platform::AttrAt(2, 22), 0x1E) << "yellow on blue";
    EXPECT_EQ(platform::AttrAt(40, 10), 0x1E) << "the cleared screen too";
    EXPECT_FALSE(platform::CursorVisible());
    platform::PushScript("q");
  });
  EXPECT_EQ(Run(""), 0);
  EXPECT_TRUE(platform::CursorVisible()) << "Q shows the cursor again";
}

TEST_F(AppTest, QuitGivesTheConsoleBackAsItWasAfterTheBanner) {
  platform::Write("shell line 1\r\nshell line 2");
  const std::string before = platform::ScreenText();
  const int x = platform::WhereX(), y = platform::WhereY();
  EXPECT_EQ(Run("nq"), 0);
  EXPECT_EQ(platform::ScreenText(), before);
  EXPECT_EQ(platform::AttrAt(0, 0), 0x07);
  EXPECT_EQ(platform::WhereX(), x);
  EXPECT_EQ(platform::WhereY(), y);
  EXPECT_EQ(platform::TextAttr(), 0x07);
}

// Nothing the operator changed waits for the end of the program to reach
// the file: the header (count, date, end byte) is written before the next
// key is read.
TEST_F(AppTest, EveryChangeIsInTheFileBeforeTheNextKey) {
  MakeDatabase("KORVELT.DBF", {"1", "2", "3"});
  static int step;
  step = 0;
  platform::PushScript("nd");
  platform::SetScriptExhaustedHandler([] {
    const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    if (step == 0) {
      EXPECT_EQ(f[865 + 481], '*') << "record 2 marked on disk";
      EXPECT_EQ(HeaderCount(f), 3u);
      platform::PushScript("c");
    } else if (step == 1) {
      EXPECT_EQ(HeaderCount(f), 2u) << "the purge is in the header";
      EXPECT_EQ(f.size(), 865u + 2 * 481u + 1u);
      EXPECT_EQ(f.back(), 0x1A);
      platform::PushScript("q");
    }
    ++step;
  });
  const char* argv[] = {"korvelt", nullptr};
  EXPECT_EQ(RunKorvelt(1, argv, [](std::string*) { return true; }), 0);
  EXPECT_EQ(step, 2);
}

TEST_F(AppTest, StartOnAnEmptyFileCommitsTheBlankMessageBeforeTheFirstKey) {
  MakeDatabase("KORVELT.DBF", {});
  platform::SetScriptExhaustedHandler([] {
    const std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    EXPECT_EQ(HeaderCount(f), 1u);
    EXPECT_EQ(f.size(), 865u + 481u + 1u);
    EXPECT_EQ(f.back(), 0x1A);
    platform::PushScript("q");
  });
  EXPECT_EQ(Run(""), 0);
}

TEST_F(AppTest, FileThatIsNotADbaseFileHaltsWithItsReport) {
  {
    std::ofstream junk("KORVELT.DBF", std::ios::binary);
    junk << "This is a letter, not a database.\n";
  }
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Run("q");
      },
      ::testing::ExitedWithCode(210),
      "Program halted\\.\nError # 210 \\(Not a dBASE data file\\)\n"
      "KORVELT\\.DBF is not a dBASE file\n");
}

// One flipped bit in the record length would put the blank message of an
// empty file over the messages, or let a purge cut the last one away: the
// file is refused as it stands and left byte for byte as it was.
TEST_F(AppTest, ADamagedRecordLengthIsRefusedAndNothingIsWritten) {
  struct Case {
    uint16_t rec_len;
    const char* report;
  } cases[] = {
      {2529, "KORVELT\\.DBF is not a dBASE file: its records are 2529 bytes, its fields 481\n"},
      {489, "KORVELT\\.DBF is not a dBASE file: its records are 489 bytes, its fields 481\n"},
  };
  for (const Case& c : cases) {
    MakeDatabase("KORVELT.DBF", {"1", "2", "3"});
    std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    f[10] = static_cast<uint8_t>(c.rec_len);
    f[11] = static_cast<uint8_t>(c.rec_len >> 8);
    std::ofstream("KORVELT.DBF", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
    EXPECT_EXIT(
        {
          dup2(2, 1);
          Run("cq");
        },
        ::testing::ExitedWithCode(210), std::string("Error # 210 \\(Not a dBASE data file\\)\n") + c.report);
    EXPECT_EQ(FileBytes("KORVELT.DBF"), f) << c.rec_len;
  }
}

// Paging through a file whose header count is wrong and leaving writes
// nothing: the true count goes in with the first real change.
TEST_F(AppTest, ALookWritesNothingWhateverTheHeaderCount) {
  for (const uint32_t claimed : {0u, 2u, 5u}) {
    MakeDatabase("KORVELT.DBF", {"1", "2", "3"});
    std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
    for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    std::ofstream("KORVELT.DBF", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
    EXPECT_EQ(Run("nnptoq"), 0);
    EXPECT_EQ(FileBytes("KORVELT.DBF"), f) << "claimed " << claimed;
    EXPECT_EQ(Run("dq"), 0);
    EXPECT_EQ(HeaderCount(FileBytes("KORVELT.DBF")), 3u) << "claimed " << claimed;
  }
  // Refused for its fields: not written either.
  MakeDatabase("KORVELT.DBF", {"1", "2"});
  std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
  f[32 + 3] = 'X';  // MSG_NBR becomes MSGXNBR
  f[4] = 7;
  std::ofstream("KORVELT.DBF", std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Run("q");
      },
      ::testing::ExitedWithCode(216), "Error # 216");
  EXPECT_EQ(FileBytes("KORVELT.DBF"), f);
}

// Two copies started at the same instant on a missing file: one creates it
// and runs, the other is refused with 214 (never a creation error, and
// never a second file over the first one's).
TEST_F(AppTest, TwoCopiesStartedAtOnceOnAMissingFileOneRunsTheOtherIsRefused) {
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::remove("KORVELT.DBF");
    int go[2], in[2], quit[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(quit), 0);
    pid_t kids[2];
    for (pid_t& kid : kids) {
      kid = fork();
      if (kid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(99);  // both start when the parent lets go
        static int in_fd, quit_fd;
        in_fd = in[1];
        quit_fd = quit[0];
        dup2(open("/dev/null", O_WRONLY), 1);  // a halt's report
        Then(
            [] {
              // Running: the data file is open and held until Q.
              if (write(in_fd, "i", 1) != 1) _exit(98);
              char q;
              if (read(quit_fd, &q, 1) != 1) _exit(97);
            },
            "q");
        _exit(RunTurns(""));
      }
    }
    close(go[0]);
    close(go[1]);
    close(in[1]);
    close(quit[0]);
    // Within 10 s: one is running (it says so) and the other has ended.
    int running = 0, ended = 0, status = 0, refused_with = -1;
    pid_t first_ended = 0;
    for (int tick = 0; tick < 200 && (running + ended < 2); ++tick) {
      pollfd p{in[0], POLLIN, 0};
      if (poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
        char c;
        if (read(in[0], &c, 1) == 1) ++running;
      }
      const pid_t done = waitpid(-1, &status, WNOHANG);
      if (done > 0) {
        ++ended;
        first_ended = done;
        refused_with = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    for (int i = 0; i < running; ++i) ASSERT_EQ(write(quit[1], "q", 1), 1);  // let the runners quit
    EXPECT_EQ(running, 1) << "exactly one copy runs";
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(refused_with, 214) << "the other is refused as in use";
    for (pid_t kid : kids) {
      if (kid == first_ended) continue;
      ASSERT_EQ(waitpid(kid, &status, 0), kid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Records("KORVELT.DBF"), std::vector<std::string>{""}) << "one file, one blank message";
    close(in[0]);
    close(quit[1]);
  }
}

TEST_F(AppTest, DatabaseWithOtherFieldsIsRefused) {
  base::StartBase();
  db::StartDb();
  db::FieldDef fields[1];
  fields[0].Name = "MSG_NBR";
  fields[0].Type = 'C';
  fields[0].Len = 5;
  db::WorkArea scratch;
  db::CREATEDBF(scratch, "KORVELT.DBF", 1, fields);
  platform::ClearExitProcs();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Run("q");
      },
      ::testing::ExitedWithCode(216),
      "Error # 216 \\(Invalid size\\)\n"
      "Database record/buffer size mismatch: KORVELT\\.DBF \\(USE\\)\n");
}

// Only a file that is not there is created. A file that exists but cannot
// be opened now halts with its error and is left as it was.
TEST_F(AppTest, DataFileThatCannotBeOpenedIsNeverReplaced) {
  MakeDatabase("KORVELT.DBF", {"1", "2"});
  const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        platform::SetFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::kOpen ? 4 : 0; });
        Run("q");
      },
      ::testing::ExitedWithCode(4), "Error #   4 \\(Too many open files\\)\nFailure to open KORVELT\\.DBF\n");
  EXPECT_EQ(FileBytes("KORVELT.DBF"), before);

  // A failure that passes: the file is opened on the next try, not made anew.
  static int opens;
  opens = 0;
  platform::SetFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::kOpen && opens++ == 0 ? 5 : 0; });
  EXPECT_EQ(Run("q"), 0);
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{"1", "2"}));

  ASSERT_EQ(mkdir("KORVELT.MSG", 0755), 0);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Run("q", "msg");
      },
      ::testing::ExitedWithCode(5), "Error #   5 \\(File access denied\\)\n");
  EXPECT_TRUE(Exists("KORVELT.MSG"));
}

// A file of 481-byte records is not enough: it must hold the message
// fields, or its records would be read into the wrong slots.
TEST_F(AppTest, FileWithOtherFieldsOfTheSameSizeIsRefused) {
  struct Case {
    int field;  // 0-based; which field is changed
    const char* name;
    char type;
    uint8_t len;
    bool refused;
  } cases[] = {
      {0, "NUMBER", 'C', 4, true},      // another name
      {7, "FILE_MONTH", 'N', 3, true},  // a number: the same slot size, not a C field
      {16, "TEXT_1", 'C', 64, true},    // widths moved between two fields
      {0, "msg_nbr", 'C', 4, false},    // names written in small letters by another tool
  };
  for (const Case& c : cases) {
    base::StartBase();
    db::StartDb();
    std::vector<db::FieldDef> fields;
    for (const MessageField& p : kMessageFields) fields.push_back({p.name, 'C', static_cast<uint8_t>(p.width), 0, 0});
    fields[c.field].Name = c.name;
    fields[c.field].Type = c.type;
    fields[c.field].Len = c.len;
    if (c.field == 16) fields[17].Len = 66;
    db::WorkArea scratch;
    db::CREATEDBF(scratch, "KORVELT.DBF", 26, fields.data());
    platform::ClearExitProcs();
    {
      // Field names as another tool may write them: small letters.
      std::vector<uint8_t> f = FileBytes("KORVELT.DBF");
      const size_t d = 32 * (c.field + 1);
      for (size_t i = 0; c.name[i]; ++i) f[d + i] = static_cast<uint8_t>(c.name[i]);
      std::ofstream("KORVELT.DBF", std::ios::binary)
          .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
    }
    const std::vector<uint8_t> before = FileBytes("KORVELT.DBF");
    if (c.refused) {
      EXPECT_EXIT(
          {
            dup2(2, 1);
            Run("q");
          },
          ::testing::ExitedWithCode(216),
          "Error # 216 \\(Invalid size\\)\n"
          "Database record/buffer size mismatch: KORVELT\\.DBF \\(USE\\)\n")
          << c.name;
      EXPECT_EQ(FileBytes("KORVELT.DBF"), before) << c.name;
    } else {
      EXPECT_EQ(Run("q"), 0) << c.name;
      EXPECT_EQ(Records("KORVELT.DBF"), (std::vector<std::string>{""})) << c.name;
    }
    std::remove("KORVELT.DBF");
  }
}

TEST_F(AppTest, FullDiskHaltsWhenCreating) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        platform::SetFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::kWrite ? 101 : 0; });
        Run("q");
      },
      ::testing::ExitedWithCode(101),
      "Error # 101 \\(Disk write error\\)\nUnable to write to KORVELT\\.DBF\\. \\(CREATEDBF\\)\n");
}

}  // namespace
}  // namespace korvelt::app
