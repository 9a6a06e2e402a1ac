/*
 * Tests localSSHPublicKey against a throwaway home folder. Each case builds .ssh/id_ed25519.pub
 * and .ssh/id_rsa.pub as nothing, a regular file, a folder or a FIFO, then checks which key text
 * comes back. The ed25519 file is tried first. A blank, empty, non-UTF-8, folder or FIFO candidate
 * falls through to the rsa file, and the text that is returned is trimmed. The later tests cover a
 * home path with a trailing slash, a home that does not exist, and an empty home path.
 */
#include "remote/ssh_public_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

enum class Kind { missing, file, directory, fifo };

struct Candidate {
  Kind kind = Kind::missing;
  QByteArray bytes = {};
};

// Creates nothing for missing, writes the bytes for file, makes the folder for directory and makes
// an owner-only FIFO for fifo. An ASSERT here returns only from make, but gtest still records the
// failure against the calling test.
void make(const QString &path, const Candidate &candidate) {
  switch (candidate.kind) {
  case Kind::missing:
    return;
  case Kind::file: {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(candidate.bytes);
    return;
  }
  case Kind::directory:
    ASSERT_TRUE(QDir().mkpath(path));
    return;
  case Kind::fifo:
    // Opening a FIFO for reading blocks until a writer appears, so the "FIFO is not read" case
    // only finishes if the reader never opens it.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return;
  }
}

// Sample key lines, compared back byte for byte once the reader has trimmed the whitespace around
// them.
const QByteArray ed25519 = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK0 user@host";
const QByteArray rsa = "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQC user@host";

TEST(LocalSSHPublicKey, TakesTheFirstUsableCandidateTrimmed) {
  const struct {
    const char *name;
    Candidate ed25519File;
    Candidate rsaFile;
    std::optional<QByteArray> expected;
  } cases[] = {
      {"neither file", {}, {}, std::nullopt},
      {"ed25519 with line break", {Kind::file, ed25519 + "\n"}, {Kind::file, rsa}, ed25519},
      {"only rsa, padded", {}, {Kind::file, "\r\n  " + rsa + " \t\r\n"}, rsa},
      {"blank ed25519 falls through", {Kind::file, " \n\t\r\n"}, {Kind::file, rsa}, rsa},
      {"empty ed25519 falls through", {Kind::file, ""}, {Kind::file, rsa}, rsa},
      {"invalid UTF-8 falls through", {Kind::file, "ssh-ed25519 \xff\xfe"}, {Kind::file, rsa}, rsa},
      {"directory falls through", {Kind::directory}, {Kind::file, rsa}, rsa},
      {"FIFO is not read", {Kind::fifo}, {Kind::file, rsa}, rsa},
      {"both blank", {Kind::file, "\n"}, {Kind::file, "   "}, std::nullopt},
      {"non-ASCII comment kept",
       {Kind::file, ed25519 + " J\xc3\xbcrgen\n"},
       {},
       ed25519 + " J\xc3\xbcrgen"},
  };
  // Each case gets a fresh temporary home, so no file from an earlier case can be picked up. For
  // example, "only rsa, padded" writes "\r\n  " + rsa + " \t\r\n" and expects exactly rsa.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(".ssh"));
    make(home.filePath(".ssh/id_ed25519.pub"), c.ed25519File);
    make(home.filePath(".ssh/id_rsa.pub"), c.rsaFile);

    // The expected bytes are decoded as UTF-8 before comparing, so the "non-ASCII comment kept"
    // case checks that the comment survives decoding while its trailing newline is trimmed.
    const auto key = localSSHPublicKey(home.path());
    if (c.expected)
      EXPECT_EQ(key, QString::fromUtf8(*c.expected));
    else
      EXPECT_EQ(key, std::nullopt);
  }
}

TEST(LocalSSHPublicKey, AcceptsAHomePathWithATrailingSlash) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkdir(".ssh"));
  make(home.filePath(".ssh/id_rsa.pub"), {Kind::file, rsa});
  EXPECT_EQ(localSSHPublicKey(home.path() + "/"), QString::fromUtf8(rsa));
  // A home folder that does not exist yields nullopt rather than an error.
  EXPECT_EQ(localSSHPublicKey(home.filePath("missing")), std::nullopt);
}

// An empty home path is a home that cannot be named, not the working folder.
TEST(LocalSSHPublicKey, AnEmptyHomeReadsNoKeyFromTheWorkingFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkdir(".ssh"));
  make(folder.filePath(".ssh/id_rsa.pub"), {Kind::file, rsa});
  // The working folder is switched only around the call and is restored before the expectation. A
  // failed check therefore cannot leave later tests running inside the temporary folder.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const std::optional<QString> key = localSSHPublicKey(QString());
  QDir::setCurrent(saved);
  EXPECT_EQ(key, std::nullopt);
}

} // namespace
