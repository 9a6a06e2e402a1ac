// The personal folders as xdg-user-dirs names them, and the one caches folder
// the cleanup may act on.

#include "platform/user_caches.h"
#include "platform/xdg_user_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(XdgUserFolders, LocalisedNamesEscapesAndEnglishDefaults) {
  const QString home = QStringLiteral("/home/ann");
  const QByteArray text = "# written by xdg-user-dirs-update\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n"
                          "  XDG_PICTURES_DIR = \"$HOME/My \\\"Shots\\\"\"\n"
                          "XDG_DOWNLOAD_DIR=\"/data/ann/Téléchargements/\"\n"
                          "XDG_MUSIC_DIR=\"$HOME/\"\n"       // switched off
                          "XDG_DOCUMENTS_DIR=\"relative\"\n" // not a form the file allows
                          "XDG_TEMPLATES_DIR=\"$HOME/Modèles\"\n"
                          "XDG_VIDEOS_DIR=\"$HOMEx\"\n"; // no folder below home
  const XdgUserFolders folders = xdgUserFoldersFromText(text, home);
  EXPECT_EQ(folders.desktop, QString::fromUtf8("/home/ann/Bureau"));
  EXPECT_EQ(folders.videos, QString::fromUtf8("/home/ann/Vidéos"));
  EXPECT_EQ(folders.pictures, QStringLiteral("/home/ann/My \"Shots\""));
  EXPECT_EQ(folders.downloads, QString::fromUtf8("/data/ann/Téléchargements"));
  EXPECT_TRUE(folders.music.isEmpty());
  EXPECT_EQ(folders.documents, QStringLiteral("/home/ann/Documents"));
  EXPECT_EQ(folders.all().size(), 5);

  // No file at all: the English names.
  const XdgUserFolders defaults = xdgUserFoldersFromText({}, home);
  EXPECT_EQ(defaults.all(),
            (QStringList{"/home/ann/Desktop", "/home/ann/Documents", "/home/ann/Downloads",
                         "/home/ann/Music", "/home/ann/Pictures", "/home/ann/Videos"}));
}

TEST(XdgUserFolders, TheRootTheHomeAndFoldersAboveItAreNoPersonalFolder) {
  // They hold every other folder (and other accounts' files): each is passed
  // over, and the folders of the other kinds keep their own.
  const QString home = QStringLiteral("/home/ann");
  const struct {
    const char *value;
    QString documents; // empty: passed over
  } cases[] = {
      {"/", {}},
      {"$HOME", {}},
      {"$HOME/", {}},
      {"$HOME/..", {}},
      {"$HOME/../..", {}},
      {"/home", {}},
      {"/home/", {}},
      {"/home/ann/Docs/../", {}},
      {"$HOME/Docs", "/home/ann/Docs"},
      {"/home/annex", "/home/annex"},
      {"/data/ann", "/data/ann"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    const XdgUserFolders folders = xdgUserFoldersFromText(
        QByteArray("XDG_DOCUMENTS_DIR=\"") + c.value + "\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n", home);
    EXPECT_EQ(folders.documents, c.documents);
    EXPECT_EQ(folders.downloads, QStringLiteral("/home/ann/Dl"));
    EXPECT_EQ(folders.desktop, QStringLiteral("/home/ann/Desktop"));
  }
}

TEST(XdgUserFolders, AFolderHoldsTheHomeByWhereItReallyIs) {
  // A folder named below the home may lead through a link to the home, the
  // root or above the home: it holds the home (and other accounts' files)
  // whatever its path text says.
  QTemporaryDir scratch;
  const QString root = scratch.path();
  const QString home = root + "/home/ann";
  for (const char *folder : {"/home/ann/Downloads", "/home/ann/Docs", "/home/bob"})
    ASSERT_TRUE(QDir().mkpath(root + folder));
  const std::pair<const char *, QString> links[] = {
      {"/home/ann/up", ".."},
      {"/home/ann/rootlink", "/"},
      {"/home/ann/self", home},
      {"/home/ann/dot", "."},
      {"/home/ann/dl2", "Downloads"},
      {"/home/ann/bob", "../bob"},
      {"/home-link", root + "/home/ann"},
      {"/homes", "home"},
  };
  for (const auto &[link, target] : links)
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(root + link).constData()),
              0);
  const struct {
    QString folder;
    bool holds;
  } cases[] = {
      {"/", true},
      {root, true},
      {root + "/home", true},
      {home, true},
      {home + "/up", true},
      {home + "/up/ann/up", true},
      {home + "/rootlink", true},
      {home + "/self", true},
      {home + "/dot", true},
      {root + "/home-link", true},
      {root + "/homes", true},
      {home + "/Downloads", false},
      {home + "/dl2", false},
      {home + "/Docs", false},
      {home + "/bob", false},
      {root + "/home/bob", false},
      {home + "/missing", false},
  };
  // The home given as written, and by a second name through a link: the
  // folders above either are above it.
  for (const QString &given : {home, root + "/home-link", root + "/homes/ann"}) {
    SCOPED_TRACE(given.toStdString());
    const FoldersHoldingTheHome holding(given);
    for (const auto &c : cases) {
      SCOPED_TRACE(c.folder.toStdString());
      struct stat info {};
      const bool seen = ::stat(QFile::encodeName(c.folder).constData(), &info) == 0;
      EXPECT_EQ(seen && holding.contains(info), c.holds);
    }
  }
}

TEST(XdgUserFolders, ReadFromTheConfigFolderButNeverFromAFifo) {
  QTemporaryDir home;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(QDir().mkpath(home.path() + "/.config"));
  const QString file = home.path() + "/.config/user-dirs.dirs";
  {
    QFile dirs(file);
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
  }
  EXPECT_EQ(readXdgUserFolders(home.path()).videos, home.path() + "/Filme");
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  EXPECT_EQ(readXdgUserFolders(home.path()).videos, home.path() + "/Videos");
  qputenv("XDG_CONFIG_HOME", saved);
}

TEST(UserCachesFolderChoice, OnlyADedicatedCacheFolderIsCleaned) {
  QTemporaryDir scratch;
  const QString root = scratch.path();
  const QString home = root + "/home/ann";
  for (const char *folder : {"/home/ann/.cache", "/home/ann/Dokumente", "/home/ann/Documents",
                             "/data/ann/Downloads", "/var-cache/ann"})
    ASSERT_TRUE(QDir().mkpath(root + folder));
  ASSERT_TRUE(QFile::link(home, root + "/home-link"));
  // Documents is localised; Downloads lies outside the home folder.
  const XdgUserFolders user =
      xdgUserFoldersFromText("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"" +
                                 QFile::encodeName(root) + "/data/ann/Downloads\"\n",
                             home);

  const QString dotCache = home + "/.cache";
  const struct {
    QString configured;
    QString used;
    const char *because;
  } cases[] = {
      {"", dotCache, ""},
      {"relative/cache", dotCache, "it is a relative path, which the XDG rules ignore"},
      {home, dotCache, "it is the home folder or holds it"},
      {home + "/", dotCache, "it is the home folder or holds it"},
      {root + "/home", dotCache, "it is the home folder or holds it"},
      {"/", dotCache, "it is the home folder or holds it"},
      {root + "/home-link", dotCache, "it is the home folder or holds it"},
      {home + "/Dokumente", dotCache, "it is the Documents folder"},
      {root + "/data/ann", dotCache, "it holds the Downloads folder"},
      // The English name still holds the user's files after a change of language.
      {home + "/Documents", dotCache, "it is the Documents folder"},
      // The app data (and with it the Trash) and the settings are no cache.
      {home + "/.local/share", dotCache, "it is the app data folder"},
      {home + "/.local", dotCache, "it holds the app data folder"},
      {home + "/.config", dotCache, "it is the settings folder"},
      {root + "/var-cache/ann/", root + "/var-cache/ann", ""},
      {home + "/.cache/apps", home + "/.cache/apps", ""},
      {home + "/Dokumente/cache", home + "/Dokumente/cache", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.configured.toStdString());
    const UserCachesFolder chosen =
        chooseUserCachesFolder(c.configured, home, user, home + "/.local/share", home + "/.config");
    EXPECT_EQ(chosen.path, c.used);
    EXPECT_EQ(chosen.passedOverBecause, QLatin1String(c.because));
    EXPECT_EQ(chosen.passedOverSetting, *c.because ? c.configured : QString());
  }
}
