#include "app/termination_signal_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Each way a desktop or a terminal asks a program to end reaches the quit path
// as the same Qt signal, and is remembered for a start-up that has not reached
// the main loop yet.
TEST(TerminationSignalWatcher, EveryEndingSignalReachesTheQuitPath) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signalNumber);
    TerminationSignalWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy spy(&watcher, &TerminationSignalWatcher::terminationRequested);
    EXPECT_FALSE(watcher.wasRequested());
    ASSERT_EQ(::raise(signalNumber), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() == 1; }, 10000));
    EXPECT_EQ(spy.first().first().toInt(), signalNumber);
    EXPECT_TRUE(watcher.wasRequested());
  }
}

} // namespace
