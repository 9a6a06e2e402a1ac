// Cost of one update and paint of the overview's gauges row and live timeline,
// rendered offscreen into an image, with a full 180-point history. Times are
// the whole process's CPU, so a loaded machine inflates them less.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

#include "model/local_records.h"
#include "model/values.h"
#include "ui/overview/gauges_section.h"
#include "ui/overview/live_timeline.h"
#include "ui/overview/live_timeline_model.h"
#include "widget_bench_main.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot snapshotFor(std::int64_t pass) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = static_cast<double>(pass % 100);
  snapshot.memory = MemorySnapshot(16, 11.2 + static_cast<double>(pass % 3), 3.1, 2.4, 1.3,
                                   static_cast<double>((pass * 7) % 100));
  snapshot.pressureText = QStringLiteral("The system has 3.1 GB of memory available.");
  snapshot.sampledAt = kNow + static_cast<double>(pass) * 4;
  return snapshot;
}

// The last 180 samples, four seconds apart, ending at the snapshot: a CPU load
// that swings with jitter and a slowly drifting memory pressure. Each pass adds
// a sample and drops the oldest, so every pass draws a different picture.
QList<HistoryPoint> historyFor(const SystemSnapshot &snapshot) {
  const std::int64_t newest = truncateToInt64((snapshot.sampledAt - kNow) / 4);
  QList<HistoryPoint> history;
  for (std::int64_t k = newest - 179; k <= newest; ++k) {
    const double step = static_cast<double>(k);
    const double cpu = 40 + 30 * std::sin(step / 6) + static_cast<double>((k * 37) % 11) - 5;
    const double memory = 62 + 10 * std::sin(step / 17);
    history.append(HistoryPoint(QUuid(), kNow + step * 4, cpu, memory));
  }
  return history;
}

// The worst case for the line: every sample jumps across most of the scale.
QList<HistoryPoint> sawtoothHistoryFor(const SystemSnapshot &snapshot) {
  const std::int64_t newest = truncateToInt64((snapshot.sampledAt - kNow) / 4);
  QList<HistoryPoint> history;
  for (std::int64_t k = newest - 179; k <= newest; ++k)
    history.append(
        HistoryPoint(QUuid(), kNow + static_cast<double>(k) * 4, k % 2 ? 95 : 5, k % 2 ? 10 : 90));
  return history;
}

QList<ActivityEvent> logFor(const SystemSnapshot &snapshot) {
  QList<ActivityEvent> log;
  for (int i = 0; i < 80; ++i)
    log.append(ActivityEvent(QUuid(), snapshot.sampledAt - i * 30.0, QStringLiteral("Action"),
                             QStringLiteral("Something happened.")));
  return log;
}

// Lays the widget out in a page of the given size, as the overview does, and
// returns an image to render that page into. Cards are never windows of their
// own, so they are measured inside a parent.
QImage prepare(QWidget &page, QWidget *content, QSize size) {
  auto *layout = new QVBoxLayout(&page);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->addWidget(content);
  layout->addStretch(1);
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.resize(size);
  page.show();
  QApplication::processEvents();
  return QImage(page.size(), QImage::Format_ARGB32_Premultiplied);
}

void GaugesRowUpdateAndPaint(benchmark::State &state) {
  QWidget page;
  auto *gauges = new GaugesSection(&page);
  gauges->setSnapshot(snapshotFor(0));
  QImage image = prepare(page, gauges, {1140, 240});
  std::int64_t pass = 1;
  for (auto _ : state) {
    gauges->setSnapshot(snapshotFor(pass++));
    image.fill(Qt::transparent);
    page.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(GaugesRowUpdateAndPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

template <QList<HistoryPoint> (*makeHistory)(const SystemSnapshot &)>
void TimelineUpdateAndPaint(benchmark::State &state) {
  QWidget page;
  auto *card = new LiveTimelineCard(&page);
  const SystemSnapshot first = snapshotFor(0);
  card->setData(first, makeHistory(first), logFor(first), 82);
  QImage image = prepare(page, card, {600, 420});
  std::int64_t pass = 1;
  for (auto _ : state) {
    state.PauseTiming();
    const SystemSnapshot snapshot = snapshotFor(pass++);
    const QList<HistoryPoint> history = makeHistory(snapshot);
    const QList<ActivityEvent> log = logFor(snapshot);
    state.ResumeTiming();
    card->setData(snapshot, history, log, 82);
    image.fill(Qt::transparent);
    page.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(TimelineUpdateAndPaint<historyFor>)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(TimelineUpdateAndPaint<sawtoothHistoryFor>)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void TimelineDerivation(benchmark::State &state) {
  const SystemSnapshot snapshot = snapshotFor(0);
  const QList<HistoryPoint> history = historyFor(snapshot);
  const QList<ActivityEvent> log = logFor(snapshot);
  for (auto _ : state)
    benchmark::DoNotOptimize(deriveTimeline(snapshot, history, log));
}
BENCHMARK(TimelineDerivation)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
