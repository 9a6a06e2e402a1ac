#pragma once

// The main of the benchmarks that run the store without widgets: an event
// loop's application for its queued hand-backs, then the benchmarks.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

inline int runCoreBenchmarks(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
