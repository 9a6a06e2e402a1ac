#pragma once

#include <QString>
#include <optional>

// Moves what stands at `path` (a link itself, never its target) aside as
// "<name>.unreadable-<UTC time>.<suffix>" next to it, with a counter when that
// name is taken, so a fresh file can take its place and the old one is kept
// for the user to look at. Never replaces anything. Gives the new path, or
// nothing when it could not be moved.
std::optional<QString> setAsideUnreadable(const QString &path);
