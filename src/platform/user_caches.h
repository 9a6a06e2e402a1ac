#pragma once

#include <QString>

// The folder where applications keep the current user's caches:
// $XDG_CACHE_HOME when it names an absolute folder, else ~/.cache.
QString userCachesFolder(const QString &home);
