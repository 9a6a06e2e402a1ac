#pragma once

// The main of the benchmarks that build widgets: offscreen unless a platform
// is set, a fixed US locale so texts measure the same on every machine.

#include <QApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

inline int runWidgetBenchmarks(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
