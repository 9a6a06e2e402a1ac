#include "metrics_fixtures.h"
#include "sampling/ps_output_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(PsOutputParser, ParsesRecordedRowsInOrderKeepingBlanksInNames) {
  const QList<ProcessSample> rows =
      parsePsOutput(QString::fromUtf8(metricsFixture("ps_names_with_blanks.txt")));
  ASSERT_EQ(rows.size(), 8);
  EXPECT_EQ(rows[0].pid, 1);
  EXPECT_EQ(rows[3], ProcessSample(501, 3.5, 1.2, 20.0,
                                   "/Applications/Visual Studio Code.app/Contents/MacOS/Electron",
                                   "/Applications/Visual Studio Code.app/Contents/MacOS/Electron"));
  EXPECT_TRUE(rows[4].command.endsWith("MacOS/Google Chrome Helper (Renderer)"));
  EXPECT_DOUBLE_EQ(rows[5].cpu, 104.7);
  EXPECT_DOUBLE_EQ(rows[5].rssMB, 1024.0);
  // Two blanks before the name: the second stays at its front.
  EXPECT_EQ(rows[6].command, " (lldb-rpc-server)");
  EXPECT_EQ(rows[7].pid, 61204);
  EXPECT_EQ(rows[7].arguments, "ps");
}

TEST(PsOutputParser, SkipsOnlyTheRowsThatCannotBeRead) {
  struct Case {
    const char *line;
    bool kept;
    const char *command;
  };
  const Case cases[] = {
      {"  501   3.5  1.2  20480 /Applications/My App.app/Contents/MacOS/My App", true,
       "/Applications/My App.app/Contents/MacOS/My App"},
      {"  501   3.5  1.2  20480", false, ""},                // four columns
      {"  501   3.5  1.2  20480 ", false, ""},               // nothing after the blank
      {"  5o1   3.5  1.2  20480 launchd", false, ""},        // letters in the pid
      {"  501   3,5  1.2  20480 launchd", false, ""},        // decimal comma
      {"  501   3.5  1.2  lots launchd", false, ""},         // resident size not a number
      {"  501   nan  1.2  20480 launchd", false, ""},        // not a finite number
      {"99999999999999999999 0.0 0.0 1 launchd", false, ""}, // pid beyond 64 bits
      {"\t501 3.5 1.2 20480 launchd", false, ""},            // only blanks separate
      {"+501 0.0 0.0 0 launchd", true, "launchd"},
      {"501 0.0 0.0 0 a b  c ", true, "a b  c "},
  };
  for (const Case &c : cases) {
    const QList<ProcessSample> rows = parsePsOutput(QString::fromUtf8(c.line));
    ASSERT_EQ(rows.size(), c.kept ? 1 : 0) << c.line;
    if (c.kept) {
      EXPECT_EQ(rows[0].command, QString::fromUtf8(c.command)) << c.line;
    }
  }
}

TEST(PsOutputParser, EmptyAndBlankOutputsGiveNoRows) {
  EXPECT_TRUE(parsePsOutput("").isEmpty());
  EXPECT_TRUE(parsePsOutput("\n\n   \n").isEmpty());
  // A malformed row between good ones costs only itself.
  EXPECT_EQ(parsePsOutput("1 0 0 4 a\nbroken\n2 0 0 8 b\n").size(), 2);
}

} // namespace
