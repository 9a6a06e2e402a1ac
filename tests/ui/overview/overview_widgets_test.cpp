/*
 * Tests the Overview's widgets on their own, without a main window. GaugesSection, GaugeCard,
 * LiveTimelineCard and SummaryCard are built directly, fed a snapshot or data, and read back by
 * object name. The update tests record the child widgets, update a second time, and expect the
 * same list, so updates reuse widgets. The ring test renders a card whose value changed and a
 * freshly made card to images and compares the two.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include "model/local_records.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_card.h"
#include "ui/overview/gauges_section.h"
#include "ui/overview/live_timeline.h"
#include "ui/overview/live_timeline_stat_cell.h"

namespace {

constexpr double kNow = 800000000.0;

// CPU 42.5 and pressure 84.6, with pressure text holding markup that must be shown as typed.
SystemSnapshot sampleSnapshot() {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 42.5;
  snapshot.memory = MemorySnapshot(16, 12, 3, 2, 1, 84.6);
  snapshot.pressureText = "<b>Normal</b> pressure";
  snapshot.sampledAt = kNow;
  return snapshot;
}

// A missing label yields a marker naming it, so a mismatch reads clearly.
QString labelText(const QWidget *root, const char *name) {
  const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

TEST(GaugesSectionWidget, ShowsTheSnapshotAndUpdatesInPlace) {
  QWidget page;
  // Owned by page and found back through it by its object name.
  auto *section = new GaugesSection(&page);
  section->setSnapshot(sampleSnapshot());

  auto *gauges = page.findChild<GaugesSection *>("overview.gauges");
  ASSERT_NE(gauges, nullptr);
  auto *memory = gauges->findChild<GaugeCard *>("overview.gauges.memory");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(labelText(memory, "gauge.title"), "Memory Pressure");
  // Pressure 84.6 shows as 85 on the ring, with the status Elevated.
  EXPECT_EQ(memory->ringText(), "85");
  EXPECT_EQ(labelText(memory, "gauge.status"), "Elevated");
  EXPECT_EQ(labelText(memory, "gauge.detail"), "12.0 GB used of 16.0 GB");

  auto *pressure = gauges->findChild<QLabel *>("overview.gauges.pressureText");
  ASSERT_NE(pressure, nullptr);
  // Plain text format keeps the <b> tags as literal characters.
  EXPECT_EQ(pressure->textFormat(), Qt::PlainText);
  EXPECT_EQ(pressure->text(), "<b>Normal</b> pressure");

  const QList<QWidget *> before = gauges->findChildren<QWidget *>();
  SystemSnapshot next = sampleSnapshot();
  // The ring stops at 100 while the detail shows the raw 250%, with the status High drawn in the
  // critical colour.
  next.cpuPercent = 250;
  // An empty pressure text empties the label, so it does not keep the old text.
  next.pressureText.clear();
  gauges->setSnapshot(next);
  EXPECT_EQ(gauges->findChildren<QWidget *>(), before);

  auto *cpu = gauges->findChild<GaugeCard *>("overview.gauges.cpu");
  EXPECT_EQ(cpu->ringText(), "100");
  EXPECT_EQ(labelText(cpu, "gauge.status"), "High");
  EXPECT_EQ(labelText(cpu, "gauge.detail"), "250% normalized across cores");
  EXPECT_EQ(cpu->findChild<QLabel *>("gauge.status")->palette().color(QPalette::WindowText),
            TarnTheme::critical());
  EXPECT_TRUE(pressure->text().isEmpty());
}

// A ring redrawn for a new value over its kept track shows what a card that
// only ever had that value shows.
TEST(GaugesSectionWidget, ARingRedrawnForANewValueLooksFreshlyDrawn) {
  // Renders the card and its children onto a transparent image of the card's size.
  const auto shown = [](GaugeCard &card) {
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  GaugeCard moved;
  moved.resize(300, 140);
  moved.setGauge("CPU Load", 12, "detail", TarnTheme::good());
  // A first render at 12, so the moved card has drawn before its value changes.
  shown(moved);
  // 87 rises and 3 falls from the previous value; both must match a card drawn only at that value.
  for (const double value : {87.0, 3.0}) {
    moved.setGauge("CPU Load", value, "detail", TarnTheme::critical());
    GaugeCard once;
    once.resize(300, 140);
    once.setGauge("CPU Load", value, "detail", TarnTheme::critical());
    EXPECT_EQ(shown(moved), shown(once)) << value;
  }
}

TEST(LiveTimelineWidget, ShowsTheSessionAndUpdatesInPlace) {
  LiveTimelineCard card;
  card.resize(600, 400);
  // With an empty history and log, the caption reports 0 seconds and both ends read Now. The
  // threshold 82.9 shows as "Warn 82%", while CPU 42.5 shows as 43%.
  card.setData(sampleSnapshot(), {}, {}, 82.9);

  EXPECT_EQ(labelText(&card, "overview.timeline.caption"),
            QString::fromUtf8("Current session · last 0 seconds · updates every 4 seconds"));
  EXPECT_EQ(labelText(&card, "overview.timeline.first"), "Now");
  EXPECT_EQ(labelText(&card, "overview.timeline.warn"), "Warn 82%");
  EXPECT_EQ(labelText(&card, "overview.timeline.last"), "Now");
  EXPECT_EQ(card.findChild<TimelineStatCell *>("overview.timeline.cpuPeak")->valueText(), "43%");
  EXPECT_EQ(labelText(&card, "overview.timeline.averages"), "Avg 43% / 85%");
  EXPECT_EQ(card.findChild<QLabel *>("sectionTitle.symbol")->property("symbolName").toString(),
            "waveform.path.ecg");

  const QList<QWidget *> before = card.findChildren<QWidget *>();
  // Two points 4 s apart. The CPU average is (20 + 12.5) / 2 = 16.25, shown as 16%, and memory is
  // 61%. The description uses the latest point, 12.5, which reads 13.
  const QList<HistoryPoint> history = {HistoryPoint(QUuid::createUuid(), kNow - 8, 20, 61.4),
                                       HistoryPoint(QUuid::createUuid(), kNow - 4, 12.5, 61.4)};
  // kNow − 6 lies halfway between kNow − 8 and kNow − 4, giving the event fraction 0.5.
  const QList<ActivityEvent> log = {ActivityEvent(QUuid::createUuid(), kNow - 6, "Action", "x")};
  card.setData(sampleSnapshot(), history, log, 82);
  EXPECT_EQ(card.findChildren<QWidget *>(), before);

  auto *graph = card.findChild<StableLineGraph *>("overview.timeline.graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->accessibleName(), "Performance graph");
  EXPECT_EQ(graph->accessibleDescription(), "Memory 61 percent, CPU 13 percent");
  EXPECT_EQ(graph->warningThreshold(), 82);
  EXPECT_EQ(graph->eventFractions(), (QList<double>{0.5}));
  EXPECT_EQ(graph->height(), 190);
  EXPECT_EQ(labelText(&card, "overview.timeline.averages"), "Avg 16% / 61%");
  EXPECT_NE(labelText(&card, "overview.timeline.first"), "Now");
}

TEST(SummaryCardWidget, LongValueStaysOneLineWhileLongDetailGrows) {
  // Sixty repetitions of "word ", far wider than 240 px, so the value label shortens its text with
  // an ellipsis while value() keeps the whole text.
  const QString longText = QString("word ").repeated(60);
  SummaryCard shortCard("Title", "Value", "Short");
  SummaryCard longCard("Title", longText, longText);
  for (SummaryCard *card : {&shortCard, &longCard}) {
    // Each card is sized from heightForWidth at 240 before it is shown.
    card->resize(240, card->heightForWidth(240));
    card->show();
  }
  QApplication::processEvents();

  auto *value = longCard.findChild<QLabel *>("summary.value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(longCard.value(), longText);
  EXPECT_TRUE(value->text().endsWith(QChar(0x2026)));
  // The long detail wraps onto more lines, so the long card asks for more height.
  EXPECT_GT(longCard.heightForWidth(240), shortCard.heightForWidth(240));
  // Even short content keeps at least 112 px of height.
  EXPECT_GE(shortCard.heightForWidth(240), 112);
}

} // namespace
