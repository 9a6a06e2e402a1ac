#pragma once

#include <QString>

// The XDG base folders of the user whose home is `home`: the variable when it
// holds an absolute path, else its default below the home folder. Read at each
// call, so a changed environment takes effect at once.
QString xdgConfigHome(const QString &home); // $XDG_CONFIG_HOME or ~/.config
QString xdgDataHome(const QString &home);   // $XDG_DATA_HOME or ~/.local/share
QString xdgCacheHome(const QString &home);  // $XDG_CACHE_HOME or ~/.cache
