/*
 * Builds the storage analyzer content: an Analyze button with a busy indicator, a privacy note
 * shown while there are no suggestions, and one row per storage suggestion keyed by its id. sync
 * restates the button, the indicator and the visibility from the monitor and reconciles the rows
 * through makeRow and updateRow. Each row keeps its suggestion as a property, and its Reveal, Back
 * Up and Trash buttons read that property when clicked and pass it to runFileAction. Those buttons
 * show only when SystemMonitor offers all three file methods, which hasFileActions decides at
 * compile time.
 */
#include "ui/workspaces/storage_analyzer_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"

namespace {

// The file actions belong to the disk tools; until the store has them the
// rows offer no buttons rather than buttons that do nothing.
template <typename Store>
constexpr bool hasFileActions = requires(Store &store, const StorageOptimizationSuggestion &s) {
  // The requires expression is true only when all three calls compile for Store; a single missing
  // method makes it false.
  store.revealAnalyzerFile(s);
  store.backUpStorageSuggestion(s);
  store.confirmTrashStorageSuggestion(s);
};

enum class FileAction { reveal, backUp, trash };

// Thanks to if constexpr the three calls are instantiated only when hasFileActions holds;
// otherwise the function does nothing and compiles without those methods.
template <typename Store>
void runFileAction(Store &store, FileAction action, const StorageOptimizationSuggestion &s) {
  if constexpr (hasFileActions<Store>) {
    switch (action) {
    case FileAction::reveal:
      store.revealAnalyzerFile(s);
      break;
    case FileAction::backUp:
      store.backUpStorageSuggestion(s);
      break;
    case FileAction::trash:
      store.confirmTrashStorageSuggestion(s);
      break;
    }
  }
}

} // namespace

QString storageSuggestionSizeLine(const StorageOptimizationSuggestion &suggestion) {
  // Divides by 2^30 and formats with two decimals in the default locale: 1610612736 bytes gives
  // "1.50 GB · " followed by the detail, with the decimal separator following that locale.
  return QLocale().toString(static_cast<double>(suggestion.bytes) / 1073741824.0, 'f', 2) +
         QStringLiteral(" GB · ") + suggestion.detail;
}

bool isReviewSuggestion(const StorageOptimizationSuggestion &suggestion) {
  // An exact comparison: any other wording, including a change of case, counts as not a review
  // suggestion.
  return suggestion.recommendation == QStringLiteral("Review for removal");
}

// Fixed at compile time for SystemMonitor, so the answer never changes while the program runs.
bool StorageAnalyzerContent::fileActionsAvailable() {
  return hasFileActions<SystemMonitor>;
}

StorageAnalyzerContent::StorageAnalyzerContent(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor),
      analyze_(labelledButton({}, QStringLiteral("sparkle.magnifyingglass"), this)),
      busy_(new BusyIndicator(16, this)),
      privacy_(wrappingLabel(
          QStringLiteral("The analyzer reviews accessible files in Downloads, Desktop, Documents, "
                         "Videos, and Pictures. File contents and paths stay on this Mac. OpenAI "
                         "receives only the existing redacted system diagnostics when AI Advisor "
                         "is enabled."),
          SystemStyle::TextStyle::Caption, true, this)),
      rowsBox_(new QWidget(this)) {
  setObjectName(QStringLiteral("storage.content"));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  auto *analyzerRow = new QHBoxLayout;
  analyze_->setObjectName(QStringLiteral("storage.analyze"));
  analyzerRow->addWidget(analyze_);
  busy_->setObjectName(QStringLiteral("storage.busy"));
  analyzerRow->addWidget(busy_);
  analyzerRow->addStretch(1);
  auto *caption = new QLabel(QStringLiteral("100 MB minimum · personal folders only"), this);
  caption->setTextFormat(Qt::PlainText);
  caption->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption));
  setForeground(caption, SystemStyle::secondary());
  analyzerRow->addWidget(caption);
  stack->addLayout(analyzerRow);
  privacy_->setObjectName(QStringLiteral("storage.privacy"));
  stack->addWidget(privacy_);
  rowsBox_->setObjectName(QStringLiteral("storage.rows"));
  auto *rowStack = new QVBoxLayout(rowsBox_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(10);
  // Rows are keyed by the suggestion's QUuid, so a suggestion keeps its row widget across syncs.
  rows_ = std::make_unique<KeyedRows<QUuid, QWidget>>(rowStack);
  stack->addWidget(rowsBox_);
  // sync disables this button while the analyzer is busy, so presses during an analysis are not
  // delivered.
  connect(analyze_, &QPushButton::clicked, this, [this] { monitor_.analyzeStorage(); });
  sync();
}

void StorageAnalyzerContent::sync() {
  const bool busy = monitor_.storageAnalyzerBusy();
  const QString title =
      busy ? QStringLiteral("Analyzing…") : QStringLiteral("Analyze Large Personal Files");
  // Sets the text only when it differs from what the button already shows.
  if (analyze_->text() != title) analyze_->setText(title);
  analyze_->setEnabled(!busy);
  busy_->setVisible(busy);
  const QList<StorageOptimizationSuggestion> &list = monitor_.storageOptimizationSuggestions();
  // The privacy note shows only while the list is empty and the rows box only while it is not, so
  // exactly one of the two is visible.
  privacy_->setVisible(list.isEmpty());
  rowsBox_->setVisible(!list.isEmpty());
  rows_->reconcile(
      list, [](const StorageOptimizationSuggestion &s) { return s.id; },
      [this](const StorageOptimizationSuggestion &) { return makeRow(); },
      [this](QWidget *row, const StorageOptimizationSuggestion &s) { updateRow(row, s); });
}

// Builds an empty row; updateRow fills it later, finding each child by the object name set here.
QWidget *StorageAnalyzerContent::makeRow() {
  auto *row = rowCard(rowsBox_);
  row->setObjectName(QStringLiteral("storage.row"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto *symbol = new QLabel(row);
  symbol->setObjectName(QStringLiteral("storage.row.symbol"));
  symbol->setFixedWidth(24);
  symbol->setAlignment(Qt::AlignCenter);
  layout->addWidget(symbol, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto *first = new QHBoxLayout;
  auto *title = new ElidingLabel(1, row);
  title->setObjectName(QStringLiteral("storage.row.title"));
  QFont titleFont = SystemStyle::font(SystemStyle::TextStyle::Callout);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  first->addWidget(title, 1);
  auto *recommendation = new QLabel(row);
  recommendation->setObjectName(QStringLiteral("storage.row.recommendation"));
  recommendation->setTextFormat(Qt::PlainText);
  QFont badge = SystemStyle::font(SystemStyle::TextStyle::Caption2);
  badge.setWeight(QFont::DemiBold);
  recommendation->setFont(badge);
  first->addWidget(recommendation);
  texts->addLayout(first);
  auto *size = new ElidingLabel(1, row);
  size->setObjectName(QStringLiteral("storage.row.size"));
  size->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption));
  setForeground(size, SystemStyle::secondary());
  texts->addWidget(size);
  auto *reason = wrappingLabel({}, SystemStyle::TextStyle::Caption, true, row);
  reason->setObjectName(QStringLiteral("storage.row.reason"));
  texts->addWidget(reason);
  layout->addLayout(texts, 1);
  const struct {
    const char *title;
    const char *name;
    FileAction action;
  } buttons[] = {{"Reveal", "storage.row.reveal", FileAction::reveal},
                 {"Back Up", "storage.row.backup", FileAction::backUp},
                 {"Trash", "storage.row.trash", FileAction::trash}};
  for (const auto &entry : buttons) {
    auto *button = new QPushButton(QString::fromUtf8(entry.title), row);
    button->setObjectName(QString::fromUtf8(entry.name));
    // Visibility is decided once at creation from fileActionsAvailable, which is constant, so sync
    // never needs to revisit it.
    button->setVisible(fileActionsAvailable());
    const FileAction action = entry.action;
    // The row's stored property is read at click time, so the action gets the record from the
    // latest updateRow.
    connect(button, &QPushButton::clicked, this, [this, row, action] {
      // The row's record as it was drawn.
      const auto drawn = row->property("suggestion").value<StorageOptimizationSuggestion>();
      runFileAction(monitor_, action, drawn);
    });
    layout->addWidget(button, 0, Qt::AlignTop);
  }
  return row;
}

void StorageAnalyzerContent::updateRow(QWidget *row, const StorageOptimizationSuggestion &s) {
  // Stored before anything else so the row's buttons act on this record from now on.
  row->setProperty("suggestion", QVariant::fromValue(s));
  const bool review = isReviewSuggestion(s);
  // A review suggestion takes the warning colour and the trash symbol; any other takes the tint
  // and the drive-with-checkmark symbol.
  const QColor color = review ? TarnTheme::warning() : TarnTheme::tint();
  auto *symbol = row->findChild<QLabel *>(QStringLiteral("storage.row.symbol"));
  const QString name =
      review ? QStringLiteral("trash.circle") : QStringLiteral("externaldrive.badge.checkmark");
  // The symbol is set again only when its name changes; colour follows the same review flag, so an
  // equal name never leaves a stale colour.
  if (symbol->property("symbolName").toString() != name) setLabelSymbol(symbol, name, 20, color);
  row->findChild<ElidingLabel *>(QStringLiteral("storage.row.title"))->setFullText(s.title);
  auto *recommendation = row->findChild<QLabel *>(QStringLiteral("storage.row.recommendation"));
  setLabelText(recommendation, oneLineText(s.recommendation));
  setForeground(recommendation, color);
  row->findChild<ElidingLabel *>(QStringLiteral("storage.row.size"))
      ->setFullText(storageSuggestionSizeLine(s));
  setLabelText(row->findChild<QLabel *>(QStringLiteral("storage.row.reason")), s.reason);
}
