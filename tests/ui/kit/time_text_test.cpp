#include <gtest/gtest.h>

#include "ui/kit/time_text.h"

namespace {

// Hours and minutes as each locale writes them; the C locale's short form
// would add the seconds.
TEST(ShortTime, HoursAndMinutesInEveryLocale) {
  const QTime time(14, 5, 9);
  const struct {
    QLocale locale;
    const char *text;
  } cases[] = {
      {QLocale(QLocale::C), "14:05"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "2:05 PM"},
      {QLocale(QLocale::German, QLocale::Germany), "14:05"},
      {QLocale(QLocale::Finnish, QLocale::Finland), "14.05"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    EXPECT_EQ(shortTimeText(time, c.locale).toStdString(), c.text);
  }
}

} // namespace
