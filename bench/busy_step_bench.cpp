// One step of a busy indicator on a card, painted and flushed on the
// offscreen platform: what the program itself spends on a step, without the
// X server's share.

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_frame.h"
#include "widget_bench_main.h"

namespace {

void BusyIndicatorStepOnCard(benchmark::State &state) {
  QWidget window;
  auto *card = new CardFrame(14, CardFrame::Shadow::Soft);
  auto *between = new QWidget;
  auto *busy = new BusyIndicator(24, between);
  (new QVBoxLayout(&window))->addWidget(card);
  (new QVBoxLayout(card))->addWidget(between);
  (new QVBoxLayout(between))->addWidget(busy, 0, Qt::AlignCenter);
  window.resize(480, 260);
  window.show();
  QCoreApplication::processEvents();
  if (!busy->testAttribute(Qt::WA_OpaquePaintEvent)) {
    state.SkipWithError("the indicator is not shown opaque on its card");
    return;
  }
  for (auto _ : state)
    busy->repaint();
}
BENCHMARK(BusyIndicatorStepOnCard)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
