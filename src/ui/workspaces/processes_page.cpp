#include "ui/workspaces/processes_page.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/workspaces/process_table_model.h"

namespace {

constexpr int kRowHeight = 44;
constexpr int kButtonHeight = 22;
constexpr int kReviewWidth = 74;
constexpr int kQuitWidth = 62;

QString stepText(const ProcessSample &process) {
  return QStringLiteral("2. ") + process.displayName() +
         QStringLiteral(" is selected for review from CPU + Memory Processes.");
}

// The locale's time of day with seconds, without the zone name.
const QString &timeOfDayFormat() {
  static const QString format = [] {
    QString text = QLocale().timeFormat(QLocale::LongFormat);
    text.remove(QLatin1Char('t'));
    return text.trimmed();
  }();
  return format;
}

// The row buttons' symbols in the primary text colour of the palette the
// table paints in, drawn once for each palette: a table paints them on every
// row, and after a switch between light and dark in the new palette's ink.
const QIcon &rowButtonIcon(ProcessRowDelegate::Button button, const QPalette &palette) {
  return symbolIconIn(button == ProcessRowDelegate::Button::review ? QStringLiteral("scope")
                                                                   : QStringLiteral("xmark.circle"),
                      SystemStyle::primary(palette));
}

const QFont &smallFont() {
  static const QFont font = SystemStyle::font(SystemStyle::TextStyle::Caption);
  return font;
}

const QFontMetrics &smallMetrics() {
  static const QFontMetrics metrics(smallFont());
  return metrics;
}

} // namespace

// ProcessRowDelegate

QRect ProcessRowDelegate::buttonRect(const QRect &cell, Button button) {
  const int top = cell.top() + (cell.height() - kButtonHeight) / 2;
  if (button == Button::review) return {cell.left() + 6, top, kReviewWidth, kButtonHeight};
  return {cell.left() + 6 + kReviewWidth + 6, top, kQuitWidth, kButtonHeight};
}

QSize ProcessRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
  return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, kRowHeight));
}

void ProcessRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  const int column = index.column();
  // A row kept after its process ended shows its last figures greyed.
  const bool ended = index.data(ProcessTableModel::endedRole).toBool();
  QStyleOptionViewItem row = option;
  if (ended) row.state &= ~QStyle::State_Enabled;
  if (column != ProcessTableModel::process && column != ProcessTableModel::action) {
    // The system UI families draw digits at one width, so columns line up.
    QStyledItemDelegate::paint(painter, row, index);
    return;
  }
  // The row background and selection, without text.
  QStyleOptionViewItem background = row;
  initStyleOption(&background, index);
  background.text.clear();
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  const bool isProtected = index.data(ProcessTableModel::protectedRole).toBool();
  if (column == ProcessTableModel::process) {
    const QRect area = option.rect.adjusted(6, 4, -6, -4);
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics &groupMetrics = smallMetrics();
    const int lineGap = 2;
    // The group line keeps the rows its underscores reach below the font's
    // descent, and neither line is cut at its box.
    const int groupHeight = groupMetrics.height() + descenderRoom(groupMetrics);
    const int top = area.top() + (area.height() - nameMetrics.height() - lineGap - groupHeight) / 2;
    const int capsuleWidth = isProtected ? ProtectedCapsule::capsuleSize().width() + 6 : 0;
    const QString name = nameMetrics.elidedText(
        oneLineText(index.data().toString()), Qt::ElideRight, qMax(0, area.width() - capsuleWidth));
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text =
        option.palette.color(ended ? QPalette::Disabled : option.palette.currentColorGroup(),
                             selected ? QPalette::HighlightedText : QPalette::Text);
    painter->setFont(nameFont);
    painter->setPen(text);
    const QRect nameRect(area.left(), top, nameMetrics.horizontalAdvance(name),
                         nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, name);
    if (isProtected) {
      const QSize capsule = ProtectedCapsule::capsuleSize();
      ProtectedCapsule::paint(
          *painter,
          QPoint(nameRect.right() + 7, nameRect.top() + (nameRect.height() - capsule.height()) / 2),
          option.palette);
    }
    QColor secondary = text;
    secondary.setAlphaF(SystemStyle::secondary().alphaF());
    painter->setPen(secondary);
    painter->setFont(smallFont());
    const QString group =
        groupMetrics.elidedText(oneLineText(index.data(ProcessTableModel::groupRole).toString()),
                                Qt::ElideRight, area.width());
    painter->drawText(
        QRect(area.left(), nameRect.bottom() + 1 + lineGap, area.width(), groupMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, group);
    painter->restore();
    return;
  }
  // Review and Quit, drawn as small push buttons.
  for (Button which : {Button::review, Button::quit}) {
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect, which);
    button.text = which == Button::review ? QStringLiteral("Review") : QStringLiteral("Quit");
    button.icon = rowButtonIcon(which, option.palette);
    button.iconSize = QSize(12, 12);
    button.fontMetrics = smallMetrics();
    button.palette = option.palette;
    const bool enabled = !ended && (which == Button::review || !isProtected);
    button.state = enabled ? (QStyle::State_Enabled | QStyle::State_Raised) : QStyle::State_None;
    // The style draws a title in the palette's current group: a button that
    // cannot act takes the disabled colours, as a disabled widget does.
    if (!enabled) button.palette.setCurrentColorGroup(QPalette::Disabled);
    if (which == Button::quit && enabled)
      button.palette.setColor(QPalette::ButtonText, TarnTheme::critical());
    painter->save();
    painter->setFont(smallFont());
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    painter->restore();
  }
}

bool ProcessRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index) {
  // A row whose process ended takes no click: its buttons do nothing, and
  // the row is not selected (nor a selection it held dropped).
  if (index.data(ProcessTableModel::endedRole).toBool() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick))
    return true;
  if (index.column() == ProcessTableModel::action && event->type() == QEvent::MouseButtonRelease) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
      const QPoint at = mouse->position().toPoint();
      if (buttonRect(option.rect, Button::review).contains(at)) {
        emit pressed(index.row(), Button::review);
        return true;
      }
      if (buttonRect(option.rect, Button::quit).contains(at)) {
        if (!index.data(ProcessTableModel::protectedRole).toBool())
          emit pressed(index.row(), Button::quit);
        return true;
      }
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ProcessesPage

ProcessesPage::ProcessesPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor), model_(new ProcessTableModel(this)),
      table_(new QTableView), count_(new QLabel), filter_(new QLineEdit) {
  setObjectName(QStringLiteral("page.load"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  auto *card = new WorkspaceCard(QStringLiteral("CPU + Memory Processes"),
                                 QStringLiteral("gauge.with.dots.needle.67percent"), this);
  card->setObjectName(QStringLiteral("processes.header"));
  card->setSentence(QStringLiteral(
      "Sorted by combined CPU and memory impact. Use this when the Mac feels generally slow."));
  auto *toolbar = new QWidget(card);
  auto *flow = new FlowLayout(toolbar, 8);
  auto *selectTop =
      labelledButton(QStringLiteral("Select Top Row"), QStringLiteral("scope"), toolbar);
  selectTop->setObjectName(QStringLiteral("processes.select-top"));
  auto *copy = labelledButton(QStringLiteral("Copy Report"), QStringLiteral("doc.on.doc"), toolbar);
  copy->setObjectName(QStringLiteral("processes.copy-report"));
  auto *activity = labelledButton(QStringLiteral("Activity Monitor"),
                                  QStringLiteral("gauge.with.dots.needle.67percent"), toolbar);
  activity->setObjectName(QStringLiteral("processes.activity-monitor"));
  flow->addWidget(selectTop);
  flow->addWidget(copy);
  flow->addWidget(activity);
  card->addWidget(toolbar);
  blocks->addWidget(card);

  auto *section = new QWidget(this);
  section->setObjectName(QStringLiteral("processes.section"));
  section->setMinimumHeight(820);
  auto *column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto *headerRow = new QHBoxLayout;
  count_->setParent(section);
  count_->setObjectName(QStringLiteral("processes.count"));
  count_->setTextFormat(Qt::PlainText);
  setForeground(count_, SystemStyle::secondary());
  headerRow->addWidget(count_);
  auto *sortStatus = new QLabel(QStringLiteral("Sorted by Impact ↓"), section);
  sortStatus->setObjectName(QStringLiteral("processes.sort-status"));
  sortStatus->setTextFormat(Qt::PlainText);
  QFont sortFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  sortFont.setWeight(QFont::DemiBold);
  sortStatus->setFont(sortFont);
  setForeground(sortStatus, TarnTheme::tint());
  headerRow->addWidget(sortStatus);
  headerRow->addStretch(1);
  filter_->setParent(section);
  filter_->setObjectName(QStringLiteral("processes.filter"));
  filter_->setPlaceholderText(QStringLiteral("Filter processes"));
  // A placeholder reaches a screen reader only as a description.
  filter_->setAccessibleName(QStringLiteral("Filter processes"));
  filter_->setFixedWidth(240);
  filter_->setClearButtonEnabled(false);
  headerRow->addWidget(filter_);
  column->addLayout(headerRow);

  table_->setParent(section);
  table_->setObjectName(QStringLiteral("processes.table"));
  table_->setAccessibleName(QStringLiteral("Processes"));
  table_->setModel(model_);
  auto *delegate = new ProcessRowDelegate(table_);
  table_->setItemDelegate(delegate);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The arrow keys move between rows; Tab leaves the table.
  table_->setTabKeyNavigation(false);
  table_->setSortingEnabled(false);
  table_->setAlternatingRowColors(true);
  table_->setShowGrid(false);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setWordWrap(false);
  table_->setMinimumHeight(760);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  QHeaderView *header = table_->horizontalHeader();
  header->setSectionsClickable(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionResizeMode(ProcessTableModel::process, QHeaderView::Stretch);
  const int widths[] = {0, 90, 110, 80, 80, 70, 160};
  for (int c = 1; c < ProcessTableModel::columnCount_; ++c)
    header->resizeSection(c, widths[c]);
  header->setMinimumSectionSize(60);
  column->addWidget(table_, 1);
  blocks->addWidget(section);

  connect(selectTop, &QPushButton::clicked, this, &ProcessesPage::selectTopRow);
  connect(copy, &QPushButton::clicked, this, [this] { monitor_.copyReport(); });
  connect(activity, &QPushButton::clicked, this, [this] { monitor_.openActivityMonitor(); });
  connect(filter_, &QLineEdit::textEdited, this,
          [this](const QString &text) { monitor_.assignProcessFilter(text); });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ProcessesPage::onSelectionChanged);
  // The pointer leaving the table lets the ranking back in.
  table_->installEventFilter(this);
  // A confirmation raised while the rows are held holds them too.
  connect(&monitor_, &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    if (property == SystemMonitor::Property::pendingConfirmation) onConfirmationChanged();
  });
  connect(delegate, &ProcessRowDelegate::pressed, this,
          [this](int row, ProcessRowDelegate::Button button) {
            if (row < 0 || row >= model_->rows().size()) return;
            // The row's record as drawn.
            const ProcessSample process = model_->rows().at(row);
            if (button == ProcessRowDelegate::Button::review)
              reviewProcess(process);
            else
              quitProcess(process);
          });
  sync();
}

// Where the pointer is, rather than only whether the table was told it came
// in: a dialog over the window takes the pointer's entry from the table and
// leaves the pointer where it was, and the page scrolls the table under a
// pointer that never moved. A pointer over another application's window is
// not aimed at a row.
bool ProcessesPage::pointerOnTable() const {
  if (!table_->isVisible()) return false;
  if (table_->underMouse()) return true;
  return table_->isActiveWindow() && table_->rect().contains(table_->mapFromGlobal(QCursor::pos()));
}

bool ProcessesPage::rowsHeld() const {
  if (!table_->isVisible()) return false;
  return hold_ != Hold::none || pointerOnTable();
}

bool ProcessesPage::pointerWithinTable() const {
  return table_->rect().contains(table_->mapFromGlobal(QCursor::pos()));
}

// The confirmation dialog is window-modal: while it is open the table is not
// under the pointer, yet the rows the user aimed at must not move beneath
// it, since the pointer is still where it was when the dialog closes.
void ProcessesPage::onConfirmationChanged() {
  if (monitor_.pendingConfirmation()) {
    if (hold_ == Hold::afterConfirmation || (hold_ == Hold::none && pointerOnTable())) {
      endHold();
      hold_ = Hold::confirmation;
    }
    return;
  }
  if (hold_ != Hold::confirmation) return;
  // Closed. The table does not learn that the pointer is over it again
  // until the pointer crosses into it, so the window's pointer moves tell
  // when it leaves.
  QWindow *window = table_->window()->windowHandle();
  if (table_->isVisible() && pointerWithinTable() && window) {
    hold_ = Hold::afterConfirmation;
    watchedWindow_ = window;
    window->installEventFilter(this);
    return;
  }
  endHold();
  showRankingUnlessHeld();
}

void ProcessesPage::endHold() {
  hold_ = Hold::none;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = nullptr;
}

void ProcessesPage::showRankingUnlessHeld() {
  if (!rowsHeld() && model_->rows() != ranked_) sync();
}

bool ProcessesPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == table_ && event->type() == QEvent::Leave) {
    if (monitor_.pendingConfirmation()) {
      // A confirmation opening over the window takes the pointer's entry
      // from the table; the pointer stays where it was.
      endHold();
      hold_ = Hold::confirmation;
    } else {
      endHold();
      showRankingUnlessHeld();
    }
  } else if (watched == table_ && event->type() == QEvent::Hide) {
    endHold();
  } else if (watched == watchedWindow_ && hold_ == Hold::afterConfirmation) {
    const bool offTable = event->type() == QEvent::MouseMove &&
                          !table_->rect().contains(table_->mapFromGlobal(
                              static_cast<QMouseEvent *>(event)->globalPosition().toPoint()));
    // A confirmation opening over the window takes the pointer's entry from
    // the window, too.
    const bool left = event->type() == QEvent::Leave && !monitor_.pendingConfirmation();
    if (offTable || left) {
      endHold();
      showRankingUnlessHeld();
    }
  }
  return WorkspacePage::eventFilter(watched, event);
}

void ProcessesPage::sync() {
  const auto &snapshot = monitor_.snapshot();
  ranked_ = snapshot ? visibleProcesses(snapshot->topProcesses, monitor_.processFilter())
                     : QList<ProcessSample>{};
  // The user's own change of filter shows its matches at once; a refresh
  // under a resting pointer keeps every row where it is.
  const bool filterChanged = monitor_.processFilter() != shownFilter_;
  shownFilter_ = monitor_.processFilter();
  // A pointer that left unseen since a confirmation closed holds nothing.
  if (hold_ == Hold::afterConfirmation && !pointerWithinTable()) endHold();
  QList<ProcessSample> rows;
  if (!filterChanged && rowsHeld() && snapshot && !model_->rows().isEmpty()) {
    QList<ProcessSample> current = snapshot->topProcesses;
    current += monitor_.latestProcesses();
    rows = rowsKeptInPlace(model_->rows(), current, ended_);
  } else {
    ended_.clear();
    rows = ranked_;
  }
  QScrollBar *scroll = table_->verticalScrollBar();
  const int scrollValue = scroll->value();
  {
    // Restoring the drawn state writes nothing back to the store.
    const QSignalBlocker blocker(table_->selectionModel());
    const auto pid = monitor_.selectedPID();
    model_->setRows(rows, NeverQuitNames(monitor_.protectedAppNames()), ended_, pid);
    const int row = pid ? model_->rowOf(*pid) : -1;
    const QModelIndex wanted = row >= 0 ? model_->index(row, 0) : QModelIndex();
    const QModelIndexList now = table_->selectionModel()->selectedRows();
    if (!(now.size() == 1 && now.first().row() == row) && !(row < 0 && now.isEmpty())) {
      if (row >= 0)
        table_->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
      else
        table_->selectionModel()->clear();
    }
  }
  table_->viewport()->update();
  if (filterChanged)
    showFirstMatches();
  else if (scroll->value() != scrollValue)
    scroll->setValue(scrollValue);

  const QString time =
      snapshot
          ? QLocale().toString(QDateTime::fromSecsSinceEpoch(
                                   truncateToInt64(unixSecondsFromReference(snapshot->sampledAt)))
                                   .time(),
                               timeOfDayFormat())
          : QString();
  setLabelText(count_, QString::number(rows.size()) +
                           QStringLiteral(" visible processes · updated ") + time);
  if (filter_->text() != monitor_.processFilter()) {
    const QSignalBlocker blocker(filter_);
    filter_->setText(monitor_.processFilter());
  }
}

void ProcessesPage::showFirstMatches() {
  table_->verticalScrollBar()->setValue(0);
  QScrollArea *page = nullptr;
  for (QWidget *w = parentWidget(); w && !page; w = w->parentWidget())
    page = qobject_cast<QScrollArea *>(w);
  if (!page || !page->widget() || !page->widget()->isAncestorOf(this)) return;
  // From the filter field down, with a little air above it: the user sees
  // what was typed beside what it found. A page that already shows them
  // stays where it is.
  QWidget *section = table_->parentWidget();
  const int top = qMax(0, section->mapTo(page->widget(), QPoint(0, 0)).y() - 10);
  QScrollBar *pageScroll = page->verticalScrollBar();
  if (top < pageScroll->value()) pageScroll->setValue(top);
}

void ProcessesPage::onSelectionChanged() {
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    monitor_.assignSelectedPID(std::nullopt);
    return;
  }
  const int row = selected.first().row();
  if (row < model_->rows().size()) monitor_.assignSelectedPID(model_->rows().at(row).pid);
}

void ProcessesPage::reviewProcess(const ProcessSample &process) {
  monitor_.assignSelectedPID(process.pid);
  monitor_.assignSelectedAppImpactName(process.appGroupName());
  monitor_.assignOptimizeStep(stepText(process));
}

void ProcessesPage::quitProcess(const ProcessSample &process) {
  monitor_.assignSelectedPID(process.pid);
  monitor_.assignSelectedAppImpactName(process.appGroupName());
  monitor_.requestQuitSelectedProcess();
}

void ProcessesPage::selectTopRow() {
  // The busiest visible process, also while rows are held under the pointer.
  if (ranked_.isEmpty()) {
    monitor_.assignLastAction(QStringLiteral("No process is available to select."));
    return;
  }
  const ProcessSample process = ranked_.first();
  monitor_.assignSelectedPID(process.pid);
  monitor_.assignSelectedAppImpactName(process.appGroupName());
  monitor_.assignOptimizeStep(stepText(process));
  monitor_.assignLastAction(QStringLiteral("Selected ") + process.displayName() +
                            QStringLiteral(" from CPU + Memory Processes. No action has run yet."));
}
