/*
 * Builds the Recommended page and restates it in place from the monitor's latest snapshot. Free
 * functions turn a snapshot, the warning threshold and the disk minimum into the next-step case,
 * its sentence and the three tile texts, so the wording can be checked without widgets. The
 * constructor lays out the tile row, the next-step card, the storage analyzer card, the advice
 * card and the Disk Autopilot card, then calls sync() once. sync() returns early while there is no
 * snapshot, so until the first sample every widget keeps its empty placeholder. Advice rows are
 * kept by a KeyedRows keyed on recommendationKey, built by makeAdviceRow and refilled by
 * updateAdviceRow.
 */
#include "ui/workspaces/suggestions_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/disk_autopilot_card.h"
#include "ui/kit/route_actions.h"
#include "ui/kit/symbol_icon.h"
#include "ui/workspaces/recommendation_row.h"
#include "ui/workspaces/storage_analyzer_card.h"

NextStepCase nextStepCase(const SystemSnapshot &snapshot, double warningThreshold,
                          double diskMinimumFreeGB) {
  // Disk is tested before memory, so a sample that is short on both gives disk: freeGB 8 against a
  // minimum of 10, with pressure 90 against a threshold of 80, returns disk. The test is strict,
  // so freeGB exactly equal to the minimum is not short.
  if (snapshot.disk.freeGB < diskMinimumFreeGB) return NextStepCase::disk;
  // Pressure exactly at the threshold already counts as memory; this matches the Memory tile,
  // whose calm text needs pressure strictly below the threshold.
  if (snapshot.memory.pressure >= warningThreshold) return NextStepCase::memory;
  return NextStepCase::stable;
}

QString nextStepText(NextStepCase step) {
  switch (step) {
  case NextStepCase::disk:
    return QStringLiteral("Disk space is the most urgent constraint. Analyze large personal "
                          "files, back up anything important, then move only reviewed items to "
                          "Trash.");
  case NextStepCase::memory:
    return QStringLiteral("Memory pressure is the strongest signal. Review the top process "
                          "before purging caches or quitting an app.");
  case NextStepCase::stable:
    return QStringLiteral("The Mac is within your thresholds. Run AI analysis for a second "
                          "opinion or review storage proactively.");
  }
  // The switch covers all three enumerators, so this is reached only for a value outside them,
  // such as a cast integer, and yields an empty sentence.
  return {};
}

QString wholePercent(double value) {
  // NaN or an infinite reading cannot be rounded to an integer, so the tile shows a placeholder
  // instead.
  if (!std::isfinite(value)) return QStringLiteral("--%");
  // The value is taken as a percentage already and printed with no decimals or locale grouping: a
  // CPU of 37.4 gives "37%".
  return QString::number(roundHalfAwayToInt64(value)) + QLatin1Char('%');
}

std::array<StatusTile, 3> optimizationStatusTiles(const SystemSnapshot &snapshot,
                                                  double warningThreshold,
                                                  double diskMinimumFreeGB) {
  const double cpu = snapshot.cpuPercent;
  const double pressure = snapshot.memory.pressure;
  const double freeGB = snapshot.disk.freeGB;
  // The order CPU, Memory, Disk must match tileNames in the constructor, because sync() copies
  // tile i into tiles_[i]. CPU and memory share one threshold, and a value equal to it gets the
  // review text. Disk uses the default locale with one decimal, so 12.34 GB shows as "12.3 GB", or
  // "12,3 GB" in a comma locale. Its test matches nextStepCase, so this tile recommends analysis
  // exactly when the next step is disk.
  return {{
      {QStringLiteral("CPU"), wholePercent(cpu),
       cpu < warningThreshold ? QStringLiteral("Below warning threshold.")
                              : QStringLiteral("Review the top process.")},
      {QStringLiteral("Memory"), wholePercent(pressure),
       pressure < warningThreshold ? QStringLiteral("Memory pressure is manageable.")
                                   : QStringLiteral("Memory pressure needs review.")},
      {QStringLiteral("Disk Free"), QLocale().toString(freeGB, 'f', 1) + QStringLiteral(" GB"),
       freeGB < diskMinimumFreeGB ? QStringLiteral("Storage analysis recommended.")
                                  : QStringLiteral("Above Disk Autopilot threshold.")},
  }};
}

namespace {

// Builds an empty row whose three labels are found later only by their object names, so those
// names must stay in step with the lookups in updateAdviceRow.
QWidget *makeAdviceRow(QWidget *parent) {
  auto *row = new QWidget(parent);
  row->setObjectName(QStringLiteral("advice.row"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto *symbol = new QLabel(row);
  symbol->setObjectName(QStringLiteral("advice.symbol"));
  layout->addWidget(symbol, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto *title = wrappingLabel({}, SystemStyle::TextStyle::Body, false, row);
  title->setObjectName(QStringLiteral("advice.title"));
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  texts->addWidget(title);
  auto *detail = wrappingLabel({}, SystemStyle::TextStyle::Body, true, row);
  detail->setObjectName(QStringLiteral("advice.detail"));
  texts->addWidget(detail);
  layout->addLayout(texts, 1);
  return row;
}

// Refills an existing row in place instead of rebuilding it, so each sync keeps the same widgets
// for a recommendation that is still listed.
void updateAdviceRow(QWidget *row, const Recommendation &recommendation) {
  auto *symbol = row->findChild<QLabel *>(QStringLiteral("advice.symbol"));
  const QString name = severitySymbol(recommendation.severity);
  // The icon is set again only when the label's "symbolName" property differs from the severity's
  // symbol name; the colour is not part of this comparison.
  if (symbol->property("symbolName").toString() != name)
    setLabelSymbol(symbol, name, 16, severityColor(recommendation.severity));
  setLabelText(row->findChild<QLabel *>(QStringLiteral("advice.title")), recommendation.title);
  setLabelText(row->findChild<QLabel *>(QStringLiteral("advice.detail")), recommendation.detail);
}

} // namespace

// The constructor builds every widget with empty text; nothing shows values until sync() runs at
// its end.
SuggestionsPage::SuggestionsPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("page.optimizationSuggestions"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  auto *tiles = new QWidget(this);
  tiles->setObjectName(QStringLiteral("suggestions.tiles"));
  auto *tileRow = new QHBoxLayout(tiles);
  tileRow->setContentsMargins(0, 0, 0, 0);
  tileRow->setSpacing(12);
  // These names are given in the same order as optimizationStatusTiles returns its tiles.
  const char *tileNames[] = {"suggestions.cpu", "suggestions.memory", "suggestions.disk"};
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i] = new SummaryCard({}, {}, {}, tiles);
    tiles_[i]->setObjectName(QString::fromLatin1(tileNames[i]));
    tiles_[i]->setMinimumHeight(112);
    tileRow->addWidget(tiles_[i], 1);
  }
  blocks->addWidget(tiles);

  nextStep_ = new WorkspaceCard(QStringLiteral("Recommended Next Step"),
                                QStringLiteral("arrow.forward.circle.fill"), this);
  nextStep_->setObjectName(QStringLiteral("suggestions.nextStep"));
  // Left empty here; sync() writes the sentence for the current step.
  nextStep_->setSentence({});
  auto *buttons = new QWidget(nextStep_);
  auto *flow = new FlowLayout(buttons, 8);
  analyzeStorage_ = labelledButton(QStringLiteral("Analyze Storage"),
                                   QStringLiteral("externaldrive.badge.magnifyingglass"), buttons);
  analyzeStorage_->setObjectName(QStringLiteral("suggestions.analyze-storage"));
  reviewTop_ =
      labelledButton(QStringLiteral("Review Top Process"), QStringLiteral("scope"), buttons);
  reviewTop_->setObjectName(QStringLiteral("suggestions.review-top"));
  // Built with no title; sync() sets it from analyzeButtonTitle, which picks between the cloud and
  // on-device wording.
  analyzeAI_ = labelledButton({}, QStringLiteral("sparkle.magnifyingglass"), buttons);
  analyzeAI_->setObjectName(QStringLiteral("suggestions.analyze-ai"));
  auto *openCleanup =
      labelledButton(QStringLiteral("Open Cleanup"), QStringLiteral("wand.and.stars"), buttons);
  openCleanup->setObjectName(QStringLiteral("suggestions.open-cleanup"));
  auto *askAI = labelledButton(QStringLiteral("Ask AI"), QStringLiteral("message"), buttons);
  askAI->setObjectName(QStringLiteral("suggestions.ask-ai"));
  // All five buttons share one flow layout. sync() shows only one of the first three, while Open
  // Cleanup and Ask AI always stay visible.
  for (QPushButton *button : {analyzeStorage_, reviewTop_, analyzeAI_, openCleanup, askAI})
    flow->addWidget(button);
  nextStep_->addWidget(buttons);
  blocks->addWidget(nextStep_);
  connect(analyzeStorage_, &QPushButton::clicked, this, [this] { monitor_.analyzeStorage(); });
  connect(reviewTop_, &QPushButton::clicked, this, [this] {
    // The top process is selected before the route changes, so the Cleanup page opens with its
    // target already chosen.
    monitor_.selectTopOffender();
    setRoute(monitor_, AppRoute::optimize);
  });
  connect(analyzeAI_, &QPushButton::clicked, this, [this] { monitor_.analyzeWithAI(); });
  connect(openCleanup, &QPushButton::clicked, this,
          [this] { setRoute(monitor_, AppRoute::optimize); });
  connect(askAI, &QPushButton::clicked, this, [this] { setRoute(monitor_, AppRoute::chat); });

  storage_ = new WorkspaceCard(QStringLiteral("AI Storage Analyzer"),
                               QStringLiteral("externaldrive.badge.magnifyingglass"), this);
  storage_->setObjectName(QStringLiteral("suggestions.storage"));
  storage_->setSentence({});
  // The analyzer content is parented to the card but synced from this page's sync(), after the
  // card's sentence is set.
  storageContent_ = new StorageAnalyzerContent(monitor_, storage_);
  storage_->addWidget(storageContent_);
  blocks->addWidget(storage_);

  auto *advice = new WorkspaceCard(QStringLiteral("Overall Optimization Advice"),
                                   QStringLiteral("checklist.checked"), this);
  advice->setObjectName(QStringLiteral("suggestions.advice"));
  advice->setSentence(
      QStringLiteral("Live recommendations across CPU, memory, disk, and automation."));
  insight_ = wrappingLabel({}, SystemStyle::TextStyle::Body, true, advice);
  insight_->setObjectName(QStringLiteral("suggestions.insight"));
  advice->addWidget(insight_);
  // The rows start at the content's current item count, which here is just after insight_, so
  // advice rows always follow the insight text.
  advice_ =
      std::make_unique<KeyedRows<QString, QWidget>>(advice->content(), advice->content()->count());
  blocks->addWidget(advice);

  disk_ = new DiskAutopilotCard(monitor_, this, QStringLiteral("workspace.diskAutopilot"));
  blocks->addWidget(disk_);
  // The first sync() happens while building; if no sample exists yet it changes nothing.
  sync();
}

void SuggestionsPage::sync() {
  const auto &snapshot = monitor_.snapshot();
  // With no snapshot yet, nothing is restated and every widget keeps its previous content.
  if (!snapshot) return;
  const double threshold = monitor_.warningThreshold();
  const double minimum = monitor_.diskMinimumFreeGB();
  const auto tiles = optimizationStatusTiles(*snapshot, threshold, minimum);
  for (std::size_t i = 0; i < tiles.size(); ++i)
    tiles_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);

  const NextStepCase step = nextStepCase(*snapshot, threshold, minimum);
  nextStep_->setSentence(nextStepText(step));
  // Exactly one of the three step buttons is visible at a time, chosen by the same case as the
  // sentence.
  analyzeStorage_->setVisible(step == NextStepCase::disk);
  reviewTop_->setVisible(step == NextStepCase::memory);
  analyzeAI_->setVisible(step == NextStepCase::stable);
  const QString aiTitle = analyzeButtonTitle(monitor_, QStringLiteral("Analyze With AI"),
                                             QStringLiteral("Analyze On Device"));
  // Compared first, so an unchanged title causes no text update on each sync.
  if (analyzeAI_->text() != aiTitle) analyzeAI_->setText(aiTitle);
  // Disabled while an AI request is running, so a second analysis cannot start until the first one
  // ends.
  analyzeAI_->setEnabled(!monitor_.aiBusy());

  storage_->setSentence(monitor_.storageAnalyzerStatus());
  storageContent_->sync();
  disk_->sync(*snapshot);
  setLabelText(insight_, monitor_.aiInsight());
  // Matches each current recommendation to a row by recommendationKey. A new key gets a row from
  // makeAdviceRow, parented to the widget that holds insight_, and each row is filled by
  // updateAdviceRow.
  advice_->reconcile(
      monitor_.recommendations(), recommendationKey,
      [this](const Recommendation &) { return makeAdviceRow(insight_->parentWidget()); },
      updateAdviceRow);
}
