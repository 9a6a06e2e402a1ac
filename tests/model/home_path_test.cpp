/*
 * Checks that abbreviatingHome turns the home prefix into a tilde only when it ends at a
 * path-component boundary, with or without a trailing slash on home.
 */
#include "model/home_path.h"

#include <gtest/gtest.h>

TEST(HomePath, OnlyAWholeLeadingComponentBecomesTilde) {
  struct Case {
    const char *path;
    const char *home;
    const char *shown;
  };
  // A sibling directory with a longer name, or a home appearing mid-path, stays as given; a root
  // or empty home changes nothing.
  const Case cases[] = {
      {"/home/bob/.cache/x", "/home/bob", "~/.cache/x"},
      {"/home/bob", "/home/bob", "~"},
      {"/home/bob/x", "/home/bob/", "~/x"},
      {"/home/bob2/x", "/home/bob", "/home/bob2/x"},
      {"/srv/home/bob/x", "/home/bob", "/srv/home/bob/x"},
      {"/etc/passwd", "/", "/etc/passwd"},
      {"/tmp/x", "", "/tmp/x"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(abbreviatingHome(QString::fromUtf8(c.path), QString::fromUtf8(c.home)),
              QString::fromUtf8(c.shown))
        << c.path << " with home " << c.home;
}
