#pragma once

#include <QVariant>
#include <optional>

// Brings a value given to Preferences::setValue to the one form every store
// keeps, so the real store and its double hand back the same types: any
// integer becomes qint64, float becomes double, a list of texts becomes
// QStringList and a hash becomes QVariantMap, recursively. bool, QString and
// QByteArray stay as they are. Anything else (or an integer beyond qint64)
// cannot be stored and gives nothing.
std::optional<QVariant> normalizedPreferenceValue(const QVariant &value);
