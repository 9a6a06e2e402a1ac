/*
 * Tests the two memory sources. CommandMemorySource gets its texts by running commands through the
 * given CommandTextRunner; ProcMeminfoMemorySource reads a meminfo file and must run nothing. The
 * fake runner records each command line and answers "out:" plus the program path, so each text
 * traces back to the command that produced it.
 */
#include "platform/memory_source.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

TEST(MemorySource, MacSourceAsksTheThreeCommandsThroughTheGivenRunner) {
  QStringList calls;
  const CommandTextRunner run = [&](const QString &path, const QStringList &arguments) {
    calls << (QStringList{path} + arguments).join(' ');
    return QStringLiteral("out:") + path;
  };
  CommandMemorySource source;
  const MemoryTexts texts = source.readMemoryTexts(run);
  EXPECT_EQ(texts.format, MemoryTextFormat::vmStat);
  EXPECT_EQ(texts.physicalMemory, "out:/usr/sbin/sysctl");
  EXPECT_EQ(texts.statistics, "out:/usr/bin/vm_stat");
  EXPECT_EQ(source.readPressureInput(run).text, "out:/usr/bin/memory_pressure");
  EXPECT_EQ(calls, QStringList({"/usr/sbin/sysctl -n hw.memsize", "/usr/bin/vm_stat",
                                "/usr/bin/memory_pressure -Q"}));
}

TEST(MemorySource, MeminfoSourceReadsTheFileAndNeverRuns) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write("MemTotal: 1000 kB\nMemAvailable: 400 kB\n");
  file.flush();
  const CommandTextRunner run = [](const QString &, const QStringList &) -> QString {
    ADD_FAILURE() << "no command may run";
    return {};
  };
  ProcMeminfoMemorySource source(file.fileName());
  EXPECT_EQ(source.readMemoryTexts(run).format, MemoryTextFormat::procMeminfo);
  EXPECT_EQ(source.readMemoryTexts(run).statistics, "MemTotal: 1000 kB\nMemAvailable: 400 kB\n");
  EXPECT_EQ(source.readPressureInput(run).text, "MemTotal: 1000 kB\nMemAvailable: 400 kB\n");
  // The pressure right after the figures describes the same reading.
  file.resize(0);
  // The file is rewritten between calls to show when the source reads it again.
  file.write("MemTotal: 1000 kB\nMemAvailable: 100 kB\n");
  file.flush();
  // The pressure read right after the figures reuses the text read with them, still 400 kB. A
  // fresh source sees 100 kB, and the next readMemoryTexts call reads the file anew.
  EXPECT_EQ(source.readPressureInput(run).text, "MemTotal: 1000 kB\nMemAvailable: 400 kB\n");
  EXPECT_EQ(ProcMeminfoMemorySource(file.fileName()).readPressureInput(run).text,
            "MemTotal: 1000 kB\nMemAvailable: 100 kB\n");
  EXPECT_EQ(source.readMemoryTexts(run).statistics, "MemTotal: 1000 kB\nMemAvailable: 100 kB\n");
  // A missing file gives empty statistics.
  EXPECT_EQ(ProcMeminfoMemorySource("/nonexistent/meminfo").readMemoryTexts(run).statistics, "");
  // The real file, whose reported size is 0, still reads whole.
  EXPECT_TRUE(ProcMeminfoMemorySource().readMemoryTexts(run).statistics.contains("MemAvailable:"));
}

} // namespace
