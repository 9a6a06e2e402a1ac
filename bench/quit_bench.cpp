// How long the store takes to end at quit with AI requests in flight: an
// analysis and a chat question sent to a server on 127.0.0.1 that takes the
// connection and never answers. The time is the store's end alone, from
// quit to the last worker gone.

#include "ai/keyed_ai_store.h"
#include "core_bench_main.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_StoreEndWithAIRequestsInFlight(benchmark::State &state) {
  // Takes every request and answers none while the benchmark runs.
  LocalHttpServer server;
  CannedReply never;
  never.delayMilliseconds = 10 * 60 * 1000;
  server.setReply(never);
  for (auto _ : state) {
    MonitorDoubles doubles;
    auto monitor = storeWithAIKey(doubles, server.baseUrl());
    monitor->analyzeWithAI();
    monitor->askAIChat(QStringLiteral("why is it slow?"));
    // Both requests reach the server and wait there.
    QThread::msleep(300);

    QElapsedTimer ending;
    ending.start();
    monitor.reset();
    state.SetIterationTime(static_cast<double>(ending.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_StoreEndWithAIRequestsInFlight)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  return runCoreBenchmarks(argc, argv);
}
