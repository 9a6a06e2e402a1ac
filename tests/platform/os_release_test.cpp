/*
 * Checks the parser that picks a system name from os-release style text, and that the real host's
 * name comes out as one printable line.
 */
#include "platform/os_release.h"

#include <gtest/gtest.h>

namespace {

TEST(OsRelease, NamesTheSystemFromPrettyNameThenNameThenLinux) {
  struct Case {
    const char *text;
    const char *name;
  };
  // The order is PRETTY_NAME, then NAME, then the literal Linux, with empty values skipped and
  // comments ignored. Quotes and backslash escapes are removed, a tab becomes a space and other
  // control bytes are dropped.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION_ID=40\n", "Fedora"},
      {"PRETTY_NAME=''\nNAME='Arch Linux'\n", "Arch Linux"},
      {"# PRETTY_NAME=\"Commented\"\nNAME=\"Say \\\"hi\\\" \\\\ now\"\n", "Say \"hi\" \\ now"},
      {"ID=alpine\n", "Linux"},
      {"", "Linux"},
      // Outside text: one line, bounded.
      {"PRETTY_NAME=\"Two\tparts\x01 bell\"", "Two parts bell"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(operatingSystemNameFrom(QByteArray(c.text)), QString::fromUtf8(c.name));
  }
  // A 5000-character value is cut to 120 characters.
  const QString longName =
      operatingSystemNameFrom("PRETTY_NAME=\"" + QByteArray(5000, 'x') + "\"\n");
  EXPECT_EQ(longName, QString(120, u'x'));
}

TEST(OsRelease, ReadsThisHostsSystemName) {
  // Whatever the host is, it has a name of one printable line.
  const QString name = hostOperatingSystemName();
  EXPECT_FALSE(name.isEmpty());
  EXPECT_LE(name.size(), 120);
  EXPECT_FALSE(name.contains(u'\n'));
}

} // namespace
