// How long the store takes to end at quit with AI requests in flight: an
// analysis and a chat question sent to a server on 127.0.0.1 that takes the
// connection and never answers. The time is the store's end alone, from
// quit to the last worker gone.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Takes every connection and reads it, and never answers.
class SilentServer {
public:
  SilentServer() {
    thread_.start();
    server_ = new QTcpServer;
    server_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        server_,
        [this] {
          QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection())
              QObject::connect(socket, &QTcpSocket::readyRead, socket,
                               [socket] { socket->readAll(); });
          });
          server_->listen(QHostAddress::LocalHost, 0);
          port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
  }
  ~SilentServer() {
    QMetaObject::invokeMethod(
        server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

private:
  QThread thread_;
  QTcpServer *server_ = nullptr;
  quint16 port_ = 0;
};

SystemSnapshot sample() {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, 40.0), DiskSnapshot(500.0, 100.0),
                        20.0, {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

void BM_StoreEndWithAIRequestsInFlight(benchmark::State &state) {
  SilentServer server;
  for (auto _ : state) {
    MonitorDoubles doubles;
    doubles.openAI = std::make_shared<OpenAIClient>(server.baseUrl());
    doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                          "sk-quit-bench");
    auto monitor = std::make_unique<SystemMonitor>(doubles.services());
    QCoreApplication::sendPostedEvents();
    monitor->assignSnapshot(sample());
    monitor->setAIRequirePreview(false);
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
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
