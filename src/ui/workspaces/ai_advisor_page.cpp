/*
 * Builds the AI Advisor page as a vertical stack. At the top is the guidance panel: connection
 * state, Analyze, Settings and Preview buttons, the insight text, a queue of suggested actions,
 * and the payload line. Below it come the trust card, the rule-drafts card, a fixed guardrails
 * card, and the recommendation rows. Every button only calls SystemMonitor. sync is the single
 * refresh: it redraws the header, reconciles the suggestion rows against the approved IDs and the
 * busy flag, syncs both cards, and reconciles the recommendations. What a button changes therefore
 * shows once sync runs again.
 */
#include "ui/workspaces/ai_advisor_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/symbol_icon.h"
#include "ui/workspaces/advisor_cards.h"
#include "ui/workspaces/recommendation_row.h"

// Two independent switches make four possible lines. For example, (true, false) gives "AI payload
// mode: process details redacted · direct analyze enabled".
QString payloadModeLine(bool redactProcessDetails, bool requirePreview) {
  return QStringLiteral("AI payload mode: ") +
         (redactProcessDetails ? QStringLiteral("process details redacted")
                               : QStringLiteral("process details included")) +
         QStringLiteral(" · ") +
         (requirePreview ? QStringLiteral("confirmation required")
                         : QStringLiteral("direct analyze enabled"));
}

namespace {

QFont semibold(SystemStyle::TextStyle style) {
  QFont font = SystemStyle::font(style);
  font.setWeight(QFont::DemiBold);
  return font;
}

// The small control size.
void makeSmall(QPushButton *button) {
  // Only the pixel size changes; the button keeps its font family and weight.
  QFont font = button->font();
  font.setPixelSize(11);
  button->setFont(font);
}

QPushButton *namedButton(const QString &title, const QString &identifier, QWidget *parent) {
  auto *button = new QPushButton(title, parent);
  button->setObjectName(identifier);
  return button;
}

} // namespace

// SuggestedActionRow

SuggestedActionRow::SuggestedActionRow(SystemMonitor &monitor, QWidget *parent)
    : FilledPanel(Fill::control, 10, parent), monitor_(monitor), mark_(new QLabel(this)),
      title_(wrappingLabel({}, SystemStyle::TextStyle::Callout, false, this)),
      risk_(new QLabel(this)),
      detail_(wrappingLabel({}, SystemStyle::TextStyle::Caption, true, this)),
      approve_(namedButton(QStringLiteral("Approve"), QStringLiteral("ai.action.approve"), this)),
      run_(namedButton({}, QStringLiteral("ai.action.run"), this)) {
  setObjectName(QStringLiteral("ai.action.row"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->setAlignment(Qt::AlignTop);

  mark_->setObjectName(QStringLiteral("ai.action.mark"));
  // Fixed width, so the titles line up whether the mark is the 16-pixel checkmark or the circle.
  mark_->setFixedWidth(18);
  mark_->setAlignment(Qt::AlignCenter);
  row->addWidget(mark_, 0, Qt::AlignTop);

  auto *texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto *head = new QHBoxLayout;
  head->setSpacing(8);
  title_->setObjectName(QStringLiteral("ai.action.title"));
  title_->setFont(semibold(SystemStyle::TextStyle::Callout));
  head->addWidget(title_, 1);
  risk_->setObjectName(QStringLiteral("ai.action.risk"));
  // Plain text, so a risk value from the store is not read as markup.
  risk_->setTextFormat(Qt::PlainText);
  risk_->setFont(semibold(SystemStyle::TextStyle::Caption2));
  head->addWidget(risk_, 0, Qt::AlignVCenter);
  texts->addLayout(head);
  detail_->setObjectName(QStringLiteral("ai.action.detail"));
  texts->addWidget(detail_);
  row->addLayout(texts, 1);

  // Both buttons are added, but setSuggestion shows only one at a time.
  row->addWidget(approve_, 0, Qt::AlignTop);
  row->addWidget(run_, 0, Qt::AlignTop);
  // Each button acts on the suggestion as the row last showed it.
  connect(approve_, &QPushButton::clicked, this, [this] {
    const AIActionSuggestion suggestion = suggestion_;
    monitor_.approveAIAction(suggestion);
  });
  connect(run_, &QPushButton::clicked, this, [this] {
    const AIActionSuggestion suggestion = suggestion_;
    monitor_.runAISuggestedAction(suggestion);
  });
}

// Stores the suggestion for the button handlers and redraws the row. approved picks the button and
// mark, and busy disables both buttons.
void SuggestedActionRow::setSuggestion(const AIActionSuggestion &suggestion, bool approved,
                                       bool busy) {
  suggestion_ = suggestion;
  // approvedShown_ holds the last drawn state as an int, so the mark's symbol is redrawn only when
  // approval changes.
  if (approvedShown_ != int(approved)) {
    approvedShown_ = int(approved);
    if (approved)
      setLabelSymbol(mark_, QStringLiteral("checkmark.circle.fill"), 16, TarnTheme::good());
    else
      setLabelSymbol(mark_, QStringLiteral("circle"), 16, SystemStyle::secondary());
  }
  setLabelText(title_, suggestion.title);
  showRisk(risk_, suggestion.risk);
  setLabelText(detail_, suggestion.detail);
  const QString runTitle = suggestion.actionLabel();
  // Set only on change, to avoid resetting the button text on every sync.
  if (run_->text() != runTitle) run_->setText(runTitle);
  // Approve is shown until the suggestion is approved, then Run replaces it.
  approve_->setVisible(!approved);
  run_->setVisible(approved);
  // Both buttons are disabled for an unsupported suggestion or while analysis is busy. For
  // example, a supported suggestion during an analysis still gets disabled buttons.
  const bool enabled = suggestion.isSupported() && !busy;
  approve_->setEnabled(enabled);
  run_->setEnabled(enabled);
}

// AIAdvisorPage

AIAdvisorPage::AIAdvisorPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("page.aiAdvisor"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  // makeGuidancePanel has to run before sync, because it creates the header, insight, suggestion
  // and payload widgets that sync writes to.
  blocks->addWidget(makeGuidancePanel());

  // Each card syncs itself on construction; the page's sync calls them again so the whole page
  // refreshes together.
  trust_ = new AdvisorTrustCard(monitor_, this);
  blocks->addWidget(trust_);
  rules_ = new AIRuleDraftsCard(monitor_, this);
  blocks->addWidget(rules_);

  auto *guardrails =
      new WorkspaceCard(QStringLiteral("AI Guardrails"), QStringLiteral("lock.shield"), this);
  guardrails->setObjectName(QStringLiteral("ai.guardrails"));
  guardrails->setSentence(QStringLiteral(
      "AI can explain signals and propose reversible actions. It cannot quit apps, kill "
      "processes, or change remote Macs without you choosing a visible control."));
  guardrails->addWidget(wrappingLabel(
      QStringLiteral("Use Suggested Actions as a review queue. Medium-risk suggestions should be "
                     "treated as prompts to inspect the relevant Optimize or Remote Macs view "
                     "first."),
      SystemStyle::TextStyle::Body, true, guardrails));
  blocks->addWidget(guardrails);

  recommendations_ = new QWidget(this);
  recommendations_->setObjectName(QStringLiteral("ai.recommendations"));
  auto *rowStack = new QVBoxLayout(recommendations_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(10);
  // Recommendation rows are keyed by recommendationKey rather than by a field read here.
  recommendationRows_ = std::make_unique<KeyedRows<QString, RecommendationRow>>(rowStack);
  blocks->addWidget(recommendations_);
  // Called last, once every widget that sync reads or writes exists.
  sync();
}

// Builds the panel and fills analyze_, connectionSymbol_, connectionState_, insight_,
// suggestionsDivider_, suggestions_, actionRows_ and payloadMode_ for sync to use. Call it only
// once.
QWidget *AIAdvisorPage::makeGuidancePanel() {
  auto *panel = innerPanel(12, this);
  panel->setObjectName(QStringLiteral("ai.guidance-panel"));
  auto *stack = new QVBoxLayout(panel);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  // The connection header: state on the leading side, the three buttons at
  // the trailing edge, wrapping onto more lines when the page is narrow.
  auto *header = new QHBoxLayout;
  connectionSymbol_ = new QLabel(panel);
  connectionSymbol_->setObjectName(QStringLiteral("ai.connection-symbol"));
  header->addWidget(connectionSymbol_, 0, Qt::AlignVCenter);
  connectionState_ = new QLabel(panel);
  connectionState_->setObjectName(QStringLiteral("ai.connection-state"));
  connectionState_->setTextFormat(Qt::PlainText);
  connectionState_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  header->addWidget(connectionState_, 0, Qt::AlignVCenter);
  header->addStretch(1);
  auto *buttons = new QWidget(panel);
  buttons->setObjectName(QStringLiteral("ai.header-buttons"));
  // The three buttons flow onto new lines when the header is too narrow to hold them side by side.
  auto *flow = new FlowLayout(buttons, 6);
  // Created with no title; sync sets its title and icon from the busy state.
  analyze_ = labelledButton({}, QStringLiteral("sparkle.magnifyingglass"), buttons);
  analyze_->setObjectName(QStringLiteral("ai.analyze"));
  auto *settings = labelledButton(QStringLiteral("Settings"), QStringLiteral("gearshape"), buttons);
  settings->setObjectName(QStringLiteral("ai.settings"));
  auto *preview = labelledButton(QStringLiteral("Preview Payload"),
                                 QStringLiteral("doc.text.magnifyingglass"), buttons);
  preview->setObjectName(QStringLiteral("ai.preview-payload"));
  for (QPushButton *button : {analyze_, settings, preview})
    flow->addWidget(button);
  header->addWidget(buttons, 0, Qt::AlignVCenter);
  stack->addLayout(header);
  connect(analyze_, &QPushButton::clicked, this, [this] { monitor_.analyzeWithAI(); });
  // Opens the sheet on whatever tab it showed last.
  connect(settings, &QPushButton::clicked, this, [this] { monitor_.assignShowSettings(true); });
  connect(preview, &QPushButton::clicked, this, [this] { monitor_.copyAIPayloadPreview(); });

  insight_ = wrappingLabel({}, SystemStyle::TextStyle::Body, true, panel);
  insight_->setObjectName(QStringLiteral("ai.guidance"));
  // Selectable, so the guidance can be copied, though it cannot be edited.
  insight_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  stack->addWidget(insight_);

  // The divider and the queue are hidden together by sync whenever there are no suggestions.
  suggestionsDivider_ = dividerLine(panel);
  stack->addWidget(suggestionsDivider_);
  suggestions_ = new QWidget(panel);
  suggestions_->setObjectName(QStringLiteral("ai.suggested-actions"));
  auto *queue = new QVBoxLayout(suggestions_);
  queue->setContentsMargins(0, 0, 0, 0);
  queue->setSpacing(8);
  auto *queueHeader = new QHBoxLayout;
  auto *heading = new QLabel(QStringLiteral("Suggested Actions"), suggestions_);
  heading->setObjectName(QStringLiteral("ai.suggested-actions.title"));
  heading->setTextFormat(Qt::PlainText);
  heading->setFont(semibold(SystemStyle::TextStyle::Callout));
  queueHeader->addWidget(heading, 0, Qt::AlignVCenter);
  queueHeader->addStretch(1);
  auto *queueButtons = new QWidget(suggestions_);
  auto *queueFlow = new FlowLayout(queueButtons, 6);
  auto *approveAll =
      namedButton(QStringLiteral("Approve All"), QStringLiteral("ai.approve-all"), queueButtons);
  auto *runApproved =
      namedButton(QStringLiteral("Run Approved"), QStringLiteral("ai.run-approved"), queueButtons);
  for (QPushButton *button : {approveAll, runApproved}) {
    makeSmall(button);
    queueFlow->addWidget(button);
  }
  queueHeader->addWidget(queueButtons, 0, Qt::AlignVCenter);
  queue->addLayout(queueHeader);
  // Suggestion rows are keyed by their QUuid and live in the queue layout under its header.
  actionRows_ = std::make_unique<KeyedRows<QUuid, SuggestedActionRow>>(queue, 1);
  stack->addWidget(suggestions_);
  connect(approveAll, &QPushButton::clicked, this, [this] { monitor_.approveAllAIActions(); });
  connect(runApproved, &QPushButton::clicked, this, [this] { monitor_.runApprovedAIActions(); });

  auto *caption = wrappingLabel(
      QStringLiteral("AI safe actions can only select a process, scan remotes, or purge caches "
                     "when memory pressure is already high. Quitting remains manual."),
      SystemStyle::TextStyle::Caption, true, panel);
  caption->setObjectName(QStringLiteral("ai.safe-actions"));
  stack->addWidget(caption);
  // Starts empty; sync writes the line from the two payload settings.
  payloadMode_ = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, panel);
  payloadMode_->setObjectName(QStringLiteral("ai.payload-mode"));
  stack->addWidget(payloadMode_);
  return panel;
}

// Reads everything from the monitor on each call. Widgets are touched only where their shown value
// differs, so repeated syncs with unchanged state leave them as they are.
void AIAdvisorPage::sync() {
  const bool connected = monitor_.openAIKeySaved();
  const QString symbol = connected ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("key");
  // The symbol and its colour are redrawn only when the stored symbol name differs from the one
  // wanted.
  if (connectionSymbol_->property("symbolName").toString() != symbol)
    setLabelSymbol(connectionSymbol_, symbol, 16,
                   connected ? TarnTheme::good() : TarnTheme::warning());
  setLabelText(connectionState_, connected ? QStringLiteral("Enhanced AI connected")
                                           : QStringLiteral("On-device guidance active"));

  const bool busy = monitor_.aiBusy();
  const QString analyzeTitle = busy ? QStringLiteral("Analyzing") : QStringLiteral("Analyze Now");
  // The title and icon always change together, so comparing the title alone is enough to know when
  // the icon must change too.
  if (analyze_->text() != analyzeTitle) {
    const QString analyzeSymbol =
        busy ? QStringLiteral("hourglass") : QStringLiteral("sparkle.magnifyingglass");
    analyze_->setText(analyzeTitle);
    analyze_->setIcon(symbolIcon(analyzeSymbol));
    // The symbol name is recorded next to the icon so other code can read which symbol is shown.
    analyze_->setProperty("symbolName", analyzeSymbol);
  }
  analyze_->setEnabled(!busy);

  setLabelText(insight_, monitor_.aiInsight());
  const QList<AIActionSuggestion> &actions = monitor_.aiActions();
  // Captured by reference in the update lambda; it is used only during the reconcile call, while
  // the reference still holds.
  const IdentifierSet &approved = monitor_.approvedAIActionIDs();
  actionRows_->reconcile(
      actions, [](const AIActionSuggestion &s) { return s.id; },
      [this](const AIActionSuggestion &) { return new SuggestedActionRow(monitor_, suggestions_); },
      [&approved, busy](SuggestedActionRow *row, const AIActionSuggestion &s) {
        row->setSuggestion(s, approved.contains(s.id), busy);
      });
  // With no suggestions, the divider and the queue heading disappear along with the rows.
  suggestionsDivider_->setVisible(!actions.isEmpty());
  suggestions_->setVisible(!actions.isEmpty());
  setLabelText(payloadMode_,
               payloadModeLine(monitor_.aiRedactProcessDetails(), monitor_.aiRequirePreview()));

  // The page's sync drives both cards, so one call refreshes the whole page.
  trust_->sync();
  rules_->sync();

  const QList<Recommendation> &list = monitor_.recommendations();
  recommendationRows_->reconcile(
      list, recommendationKey,
      [this](const Recommendation &) { return new RecommendationRow(monitor_, recommendations_); },
      [](RecommendationRow *row, const Recommendation &r) { row->setRecommendation(r); });
  // The recommendations block takes no room when the list is empty.
  recommendations_->setVisible(!list.isEmpty());
}
