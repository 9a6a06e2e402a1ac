/*
 * Free helpers turn risk and trust values into shown text and colours. TrustRecordRow and
 * RuleDraftRow each show one store record, and the two cards build a keyed list of them. Each
 * card's sync reads SystemMonitor, sets its sentence and reconciles its rows by key, creating rows
 * on demand and updating every row it is given. User actions go straight to monitor calls. The
 * widgets then show whatever the store holds after the next sync, or right away where a handler
 * re-reads it.
 */
#include "ui/workspaces/advisor_cards.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ai/ai_autonomy_mode.h"
#include "ai/ai_risk.h"
#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/shown_text.h"

// Lower-cases everything first, then upper-cases each character that follows whitespace. For
// example, "DISK  cache" gives "Disk  Cache". Runs of spaces are kept as they are, and an empty
// string returns empty.
QString capitalizedWords(const QString &text) {
  QString result = text.toLower();
  bool wordStart = true;
  // wordStart starts true, so the first non-space character is capitalised, and it stays true
  // across a run of spaces.
  for (QChar &ch : result) {
    if (ch.isSpace()) {
      wordStart = true;
    } else if (wordStart) {
      ch = ch.toUpper();
      wordStart = false;
    }
  }
  return result;
}

QColor riskColor(const QString &risk) {
  return isLowRisk(risk) ? TarnTheme::good() : TarnTheme::warning();
}

void showRisk(QLabel *label, const QString &risk) {
  setLabelText(label, oneLineText(capitalizedWords(risk)));
  const QColor color = riskColor(risk);
  // Every sample redraws the page; an unchanged colour must not repaint.
  if (label->palette().color(QPalette::WindowText) != color) setForeground(label, color);
}

// A known type gets its fixed name. Any other type has its underscores turned into spaces and is
// then capitalised: "memory_trim" gives "Memory Trim". The copy is needed because replace changes
// the string it is called on.
QString trustActionTypeName(const QString &actionType) {
  static const struct {
    const char *type;
    const char *name;
  } kNames[] = {
      {"select_top", "Select top app"},
      {"local_purge", "Purge caches"},
      {"scan_remote", "Scan remote Macs"},
      {"copy_report", "Copy report"},
      {"export_diagnostics", "Export diagnostics"},
      {"disk_cleanup", "Disk cache cleanup"},
  };
  // Exact, case-sensitive match; the first entry that matches wins.
  for (const auto &entry : kNames)
    if (actionType == QLatin1String(entry.type)) return QString::fromLatin1(entry.name);
  return capitalizedWords(QString(actionType).replace(u'_', u' '));
}

// The score is what trustScore returns; the three counts are shown as stored, with no clamping.
QString trustCountsLine(const AITrustRecord &record) {
  return QString::number(record.trustScore()) + QStringLiteral("% trust · ") +
         QString::number(record.approvedCount) + QStringLiteral(" approved · ") +
         QString::number(record.runCount) + QStringLiteral(" run · ") +
         QString::number(record.blockedCount) + QStringLiteral(" blocked");
}

QColor trustBandColor(const AITrustRecord &record) {
  // The "Trusted" label and the green band share one threshold on the
  // unclamped sum.
  return record.trustLabel() == QLatin1String("Trusted") ? TarnTheme::good() : TarnTheme::warning();
}

namespace {

QFont semibold(SystemStyle::TextStyle style) {
  QFont font = SystemStyle::font(style);
  font.setWeight(QFont::DemiBold);
  return font;
}

// Plain text, so titles from the store are never read as rich text markup.
QLabel *plainLabel(const QFont &font, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

// Colours the bar through its Highlight role by way of setFollowedColour, which tracks palette
// changes.
void tintBar(QProgressBar *bar, const QColor &color) {
  setFollowedColour(bar, {QPalette::Highlight}, color);
}

} // namespace

// TrustRecordRow

TrustRecordRow::TrustRecordRow(QWidget *parent)
    : FilledPanel(Fill::control, 10, parent),
      name_(plainLabel(semibold(SystemStyle::TextStyle::Callout), this)),
      label_(plainLabel(semibold(SystemStyle::TextStyle::Caption2), this)),
      bar_(new QProgressBar(this)),
      counts_(wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this)) {
  setObjectName(QStringLiteral("ai.trust.row"));
  // The row is a vertical stack: a head line with the name and label, then the bar, then the
  // counts line.
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  auto *head = new QHBoxLayout;
  name_->setObjectName(QStringLiteral("ai.trust.name"));
  name_->setWordWrap(true);
  // The name takes all spare width and wraps, so the label always stays beside it, centred
  // vertically.
  head->addWidget(name_, 1);
  label_->setObjectName(QStringLiteral("ai.trust.label"));
  head->addWidget(label_, 0, Qt::AlignVCenter);
  stack->addLayout(head);
  bar_->setObjectName(QStringLiteral("ai.trust.bar"));
  // The range is fixed at 0..100, so the score reads as a percentage, matching the "%" in the
  // counts line.
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(8);
  stack->addWidget(bar_);
  counts_->setObjectName(QStringLiteral("ai.trust.counts"));
  stack->addWidget(counts_);
}

void TrustRecordRow::setRecord(const AITrustRecord &record) {
  setLabelText(name_, trustActionTypeName(record.actionType));
  setLabelText(label_, record.trustLabel());
  const QColor band = trustBandColor(record);
  // band_ starts as an invalid QColor, so the first record always paints. After that, the label
  // and bar are recoloured only when the record crosses the Trusted threshold.
  if (band != band_) {
    band_ = band;
    setForeground(label_, band);
    tintBar(bar_, band);
  }
  bar_->setValue(clampToInt(record.trustScore()));
  const QString barName = trustActionTypeName(record.actionType) + QStringLiteral(" trust");
  // Set only when it differs, so an unchanged name is not reassigned on every sync.
  if (bar_->accessibleName() != barName) bar_->setAccessibleName(barName);
  setLabelText(counts_, trustCountsLine(record));
}

// AdvisorTrustCard

AdvisorTrustCard::AdvisorTrustCard(SystemMonitor &monitor, QWidget *parent)
    : WorkspaceCard(QStringLiteral("Advisor Trust"), QStringLiteral("checkmark.shield"), parent),
      monitor_(monitor), picker_(new SegmentedPicker(QStringLiteral("Autonomy"), this)),
      empty_(wrappingLabel(QStringLiteral("No trust history yet. Approve and run AI suggestions a "
                                          "few times to teach Tarnwick what you trust."),
                           SystemStyle::TextStyle::Body, true, this)),
      list_(new QWidget(this)), reset_(new QPushButton(QStringLiteral("Reset Trust History"))) {
  setObjectName(QStringLiteral("ai.trust"));
  // Left empty here; sync at the end of the constructor fills it from the current mode.
  setSentence({});

  auto *content = new QWidget(this);
  auto *stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);

  picker_->setObjectName(QStringLiteral("ai.autonomy"));
  // Segments follow allAIAutonomyModes in order, so a segment's index is its index in that array.
  // Both the activated handler and sync rely on this.
  for (AIAutonomyMode mode : allAIAutonomyModes)
    picker_->addSegment(title(mode), QStringLiteral("ai.autonomy.") + rawValue(mode));
  stack->addWidget(picker_);
  connect(picker_, &SegmentedPicker::activated, this, [this](int index) {
    // An index outside the array changes nothing, but the picker is still synced.
    if (index >= 0 && index < static_cast<int>(allAIAutonomyModes.size()))
      monitor_.setAIAutonomyMode(allAIAutonomyModes[static_cast<std::size_t>(index)]);
    // A refused mode leaves the store unchanged and sends no change: put the
    // picker back on the stored mode now.
    sync();
  });

  // empty_ and list_ were created with the card as parent before content existed; this moves them
  // into content, whose layout places them.
  empty_->setParent(content);
  empty_->setObjectName(QStringLiteral("ai.trust.empty"));
  stack->addWidget(empty_);
  list_->setParent(content);
  list_->setObjectName(QStringLiteral("ai.trust.list"));
  auto *rowStack = new QVBoxLayout(list_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(10);
  // Trust rows are keyed by action type, so one row stays with its type across syncs.
  rows_ = std::make_unique<KeyedRows<QString, TrustRecordRow>>(rowStack);
  stack->addWidget(list_);

  reset_->setParent(content);
  reset_->setObjectName(QStringLiteral("ai.trust.reset"));
  markDestructive(reset_);
  stack->addWidget(reset_, 0, Qt::AlignLeft);
  // The button is enabled only while there are trust records; see sync.
  connect(reset_, &QPushButton::clicked, this, [this] { monitor_.resetAITrustHistory(); });

  addWidget(content);
  sync();
}

// Refreshes the sentence and picker from the stored mode, then the rows from the stored records.
// Called from the constructor and again by the page on each of its syncs.
void AdvisorTrustCard::sync() {
  const AIAutonomyMode mode = monitor_.aiAutonomyMode();
  setSentence(title(mode) + QStringLiteral(": ") + detail(mode));
  // If the stored mode is not in the list, the picker keeps its previous segment.
  for (std::size_t i = 0; i < allAIAutonomyModes.size(); ++i)
    if (allAIAutonomyModes[i] == mode) picker_->setCurrentIndex(static_cast<int>(i));

  // The records are copied out as a list so they can be sorted in place without touching the
  // store.
  QList<AITrustRecord> records = monitor_.aiTrustRecords().values();
  // A stable sort, so records that TrustRecordOrder ranks equal keep the order values() gave them.
  stableMergeSort(records, TrustRecordOrder{});
  rows_->reconcile(
      records, [](const AITrustRecord &r) { return r.actionType; },
      [this](const AITrustRecord &) { return new TrustRecordRow(list_); },
      [](TrustRecordRow *row, const AITrustRecord &r) { row->setRecord(r); });
  // The empty note and the list are shown exclusively, and reset works only when there is history
  // to clear.
  empty_->setVisible(records.isEmpty());
  list_->setVisible(!records.isEmpty());
  reset_->setEnabled(!records.isEmpty());
}

// RuleDraftRow

RuleDraftRow::RuleDraftRow(SystemMonitor &monitor, QWidget *parent)
    : FilledPanel(Fill::control, 10, parent), monitor_(monitor), toggle_(new QCheckBox(this)),
      title_(plainLabel(semibold(SystemStyle::TextStyle::Callout), this)),
      risk_(plainLabel(semibold(SystemStyle::TextStyle::Caption2), this)),
      when_(wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this)),
      then_(wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this)) {
  setObjectName(QStringLiteral("ai.rule.row"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  toggle_->setObjectName(QStringLiteral("ai.rule.toggle"));
  // The switch is pinned to the top so it lines up with the title when the trigger and action
  // lines wrap.
  row->addWidget(toggle_, 0, Qt::AlignTop);

  auto *texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto *head = new QHBoxLayout;
  title_->setObjectName(QStringLiteral("ai.rule.title"));
  title_->setWordWrap(true);
  head->addWidget(title_, 1);
  risk_->setObjectName(QStringLiteral("ai.rule.risk"));
  head->addWidget(risk_, 0, Qt::AlignVCenter);
  texts->addLayout(head);
  when_->setObjectName(QStringLiteral("ai.rule.when"));
  texts->addWidget(when_);
  then_->setObjectName(QStringLiteral("ai.rule.then"));
  texts->addWidget(then_);
  row->addLayout(texts, 1);

  // The store flips the stored draft, whatever the box now shows; the row
  // then shows what the store holds, so an ignored toggle springs back.
  connect(toggle_, &QCheckBox::clicked, this, [this] {
    // Taken by value, so the call and the lookup below use the draft as it was shown at the click,
    // whatever setDraft stores meanwhile.
    const AIRuleDraft draft = draft_;
    monitor_.toggleAIRuleDraft(draft);
    AIRuleDraft shown = draft;
    // If no stored draft has this id, the pre-click draft is shown and the box returns to its old
    // state. If several share the id, the last one wins.
    for (const AIRuleDraft &stored : monitor_.aiRuleDrafts())
      if (stored.id == draft.id) shown = stored;
    setDraft(shown);
  });
}

// Remembers the draft for the toggle handler and shows it.
void RuleDraftRow::setDraft(const AIRuleDraft &draft) {
  draft_ = draft;
  if (toggle_->isChecked() != draft.enabled) {
    // Blocks toggle_'s signals while it is set from the store, so listeners do not take the
    // store's value for a user change.
    const QSignalBlocker blocker(toggle_);
    toggle_->setChecked(draft.enabled);
  }
  toggle_->setAccessibleName(draft.title);
  setLabelText(title_, draft.title);
  showRisk(risk_, draft.risk);
  setLabelText(when_, QStringLiteral("When: ") + draft.trigger);
  setLabelText(then_, QStringLiteral("Then: ") + draft.action);
}

// AIRuleDraftsCard

AIRuleDraftsCard::AIRuleDraftsCard(SystemMonitor &monitor, QWidget *parent)
    : WorkspaceCard(QStringLiteral("AI Rule Drafts"), QStringLiteral("slider.horizontal.3"),
                    parent),
      monitor_(monitor), draft_(labelledButton(QStringLiteral("Draft Rules With AI"),
                                               QStringLiteral("sparkle.magnifyingglass"), this)),
      list_(new QWidget(this)) {
  setObjectName(QStringLiteral("ai.rules"));
  setSentence({});
  draft_->setObjectName(QStringLiteral("ai.rules.draft"));
  addWidget(draft_);
  // Keeps the button at its natural width on the left instead of stretching across the card.
  content()->setAlignment(draft_, Qt::AlignLeft);
  connect(draft_, &QPushButton::clicked, this, [this] { monitor_.analyzeWithAI(); });

  list_->setObjectName(QStringLiteral("ai.rules.list"));
  auto *rowStack = new QVBoxLayout(list_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(8);
  // Rule rows are keyed by the draft's id.
  rows_ = std::make_unique<KeyedRows<QUuid, RuleDraftRow>>(rowStack);
  addWidget(list_);
  sync();
}

// The sentence, the draft button and the list all depend on whether any drafts exist. Example:
// with no drafts, a saved key and no analysis running, the button is visible and enabled. With no
// key it is visible but disabled, and once drafts exist it is hidden.
void AIRuleDraftsCard::sync() {
  const QList<AIRuleDraft> &drafts = monitor_.aiRuleDrafts();
  setSentence(drafts.isEmpty()
                  ? QStringLiteral("Run AI Analyze to draft optional automation rules from "
                                   "current patterns.")
                  : QStringLiteral("Drafts are suggestions only. Enable them here when they "
                                   "match how you want this Mac to behave."));
  draft_->setVisible(drafts.isEmpty());
  draft_->setEnabled(monitor_.openAIKeySaved() && !monitor_.aiBusy());
  rows_->reconcile(
      drafts, [](const AIRuleDraft &d) { return d.id; },
      [this](const AIRuleDraft &) { return new RuleDraftRow(monitor_, list_); },
      [](RuleDraftRow *row, const AIRuleDraft &d) { row->setDraft(d); });
  list_->setVisible(!drafts.isEmpty());
}
