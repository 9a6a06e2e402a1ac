#pragma once

// The time of day in the short style of a locale: hours and minutes, as the
// locale writes them ("2:05 PM", "14:05", "14.05"). The C locale's own short
// form carries the seconds too; they are left out here, so a time reads the
// same way under every locale.

#include <QLocale>
#include <QString>
#include <QTime>

QString shortTimeFormat(const QLocale &locale);
QString shortTimeText(const QTime &time, const QLocale &locale = QLocale());
