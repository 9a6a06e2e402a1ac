#pragma once

#include <QFile>
#include <QString>

// The text of a recorded output in this folder's fixtures.
inline QByteArray metricsFixture(const QString &name) {
  QFile file(QStringLiteral(TARNWICK_FIXTURES "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}
