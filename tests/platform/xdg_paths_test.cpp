// The folders the program builds from HOME and the XDG base variables, taken
// from their bytes: a name that is not valid UTF-8 decodes to U+FFFD, which
// encodes again as another folder's name, so such a folder is left unnamed
// (or, for the caches and personal folders, passed over) rather than taken
// as text.

#include "platform/user_caches.h"
#include "platform/xdg_paths.h"
#include "platform/xdg_user_dirs.h"
#include "support/home_by_bytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(PathFromBytes, OnlyValidTextIsAName) {
  const struct {
    QByteArray bytes;
    std::optional<QString> text;
  } cases[] = {
      {"/home/ann", QStringLiteral("/home/ann")},
      {"/home/Zo\xc3\xab", QString::fromUtf8("/home/Zo\xc3\xab")},
      {"", QString()},
      {"/home/ann\xff", std::nullopt},
      {"/home/\xc0\xaf", std::nullopt},                                 // an overlong "/"
      {"/home/\xef\xbf\xbd", QString(QChar(0xfffd)).prepend("/home/")}, // U+FFFD itself is text
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString());
    EXPECT_EQ(pathFromBytes(c.bytes), c.text);
  }
}

// Each folder comes from its variable's bytes when that holds an absolute
// path, else from the home folder's; a name that is not text leaves it empty
// and the reason names the variable to blame.
TEST(XdgPaths, FoldersNamedInNoValidTextAreLeftUnnamed) {
  const struct {
    const char *name;
    QByteArray home, config, data, cache;
    // Below the root; empty: no folder.
    const char *homeFolder, *configFolder, *dataFolder, *cacheFolder;
    const char *configReason;
  } cases[] = {
      {"defaults",
       "home",
       {},
       {},
       {},
       "home",
       "home/.config",
       "home/.local/share",
       "home/.cache",
       "the home folder's path (HOME) is not valid UTF-8 text"},
      {"home not text",
       "home\xff",
       {},
       {},
       {},
       "",
       "",
       "",
       "",
       "the home folder's path (HOME) is not valid UTF-8 text"},
      {"variables name them", "home\xff", "cfg", "data", "cache", "", "cfg", "data", "cache",
       "the home folder's path (HOME) is not valid UTF-8 text"},
      {"variables not text", "home", "cfg\xfe", "data\xfd", "cache\xfc", "home", "", "", "",
       "the path in XDG_CONFIG_HOME is not valid UTF-8 text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const HomeByBytes home(c.home, c.config, c.data, c.cache);
    ASSERT_TRUE(home.isValid());
    const QString root = QFile::decodeName(home.home().chopped(c.home.size() + 1));
    const auto below = [&](const char *folder) {
      return *folder ? root + u'/' + QString::fromUtf8(folder) : QString();
    };
    const QString homePath = homeFolderPath();
    EXPECT_EQ(homePath, below(c.homeFolder));
    EXPECT_EQ(homeFolderBytes(), home.home());
    EXPECT_EQ(xdgConfigHome(homePath), below(c.configFolder));
    EXPECT_EQ(xdgDataHome(homePath), below(c.dataFolder));
    EXPECT_EQ(xdgCacheHome(homePath), below(c.cacheFolder));
    EXPECT_EQ(unnamedFolderReason("XDG_CONFIG_HOME"), QLatin1String(c.configReason));
  }
}

// The caches folder set in no valid text is passed over for ~/.cache, with
// the reason; an unnamed home names no caches folder and no personal folder.
TEST(XdgPaths, CachesAndPersonalFoldersNamedInNoValidText) {
  {
    const HomeByBytes home("home", {}, {}, "cache\xfc");
    const QString homePath = homeFolderPath();
    const UserCachesFolder caches = userCachesFolder(homePath);
    EXPECT_EQ(caches.path, homePath + "/.cache");
    EXPECT_EQ(caches.passedOverSetting, QFile::decodeName(home.home().chopped(4) + "cache\xfc"));
    EXPECT_EQ(caches.passedOverBecause, "its path is not valid UTF-8 text");
  }
  {
    const HomeByBytes home("home\xff", {}, {}, "cache");
    EXPECT_EQ(userCachesFolder(homeFolderPath()).path, QString());
    EXPECT_EQ(readXdgUserFolders(homeFolderPath()).all(), QStringList{});
  }
  // A personal folder whose name is not text is switched off; the others
  // keep theirs.
  const XdgUserFolders folders = xdgUserFoldersFromText("XDG_DOCUMENTS_DIR=\"$HOME/Dok\xff\"\n"
                                                        "XDG_MUSIC_DIR=\"/srv/M\xfe\"\n",
                                                        "/home/ann");
  EXPECT_EQ(folders.documents, QString());
  EXPECT_EQ(folders.music, QString());
  EXPECT_EQ(folders.all(), (QStringList{"/home/ann/Desktop", "/home/ann/Downloads",
                                        "/home/ann/Pictures", "/home/ann/Videos"}));
}

} // namespace
