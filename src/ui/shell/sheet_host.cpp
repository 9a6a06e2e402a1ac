#include "ui/shell/sheet_host.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "monitor/system_monitor.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/setup_wizard_view.h"
#include "ui/shell/window_placement.h"

namespace {
// Below this the settings sheet's header and tabs leave its cards no room.
constexpr int kLowestSheet = 360;
} // namespace

SheetHost::SheetHost(SystemMonitor &monitor, Binding binding, QWidget *window,
                     std::function<void(SheetHost &)> build)
    : QDialog(window), monitor_(monitor), binding_(std::move(binding)), build_(std::move(build)),
      stack_(new QVBoxLayout(this)) {
  setWindowModality(Qt::WindowModal);
  stack_->setContentsMargins(0, 0, 0, 0);
}

void SheetHost::setContent(QWidget *content) {
  if (content_) {
    stack_->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = content;
  content_->setParent(this);
  stack_->addWidget(content_);
  // A default button marked before its view was placed in the sheet is not
  // known to the sheet as its default, and gives that up the first time it
  // loses the focus: marked again here, it stays the one Return presses.
  for (QPushButton *button : findChildren<QPushButton *>()) {
    if (!button->isDefault()) continue;
    button->setDefault(false);
    button->setDefault(true);
  }
  keepReturnForTheDefaultButton();
}

// In a dialog every push button presses on Return while it has the focus,
// and a clicked button keeps the focus: Return would run Emergency Stop or
// an update check again instead of closing the sheet. Only the sheet's
// default button answers Return.
void SheetHost::keepReturnForTheDefaultButton() {
  for (QPushButton *button : findChildren<QPushButton *>())
    if (!button->isDefault() && button->autoDefault()) button->setAutoDefault(false);
}

void SheetHost::sync() {
  const bool presented = binding_.presented(monitor_);
  if (presented && !isVisible() && parentWidget() && parentWidget()->isVisible()) {
    if (build_) std::exchange(build_, nullptr)(*this);
    fitHeightToScreen();
    open();
  } else if (!presented && isVisible()) {
    withdrawing_ = true;
    QDialog::done(QDialog::Rejected);
    withdrawing_ = false;
  }
}

void SheetHost::setPreferredHeight(int height) {
  preferredHeight_ = height;
  setFixedHeight(height);
}

// Fitted each time the sheet opens, over its window on the screen that window
// is on now: a sheet taller than the free area would run past its bottom
// edge, out of reach.
void SheetHost::fitHeightToScreen() {
  const QScreen *screen = parentWidget() ? parentWidget()->screen() : nullptr;
  if (preferredHeight_ <= 0 || !screen) return;
  const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QMargins frame = known.isNull() ? kLikelyWindowFrame : known;
  const int room = screen->availableGeometry().height() - frame.top() - frame.bottom();
  setFixedHeight(std::max(std::min(preferredHeight_, room), kLowestSheet));
}

void SheetHost::done(int result) {
  // Closing may come back through reject() from the close event; the
  // closing operation runs once for the outermost call.
  if (closing_) {
    QDialog::done(result);
    return;
  }
  closing_ = true;
  QDialog::done(result);
  closing_ = false;
  if (!withdrawing_ && !quitting_) binding_.closed(monitor_);
}

// Quitting closes every window before the application ends; that close is
// not the user closing the sheet, so the first-run wizard stays incomplete
// and opens again at the next start.
bool SheetHost::eventFilter(QObject *watched, QEvent *event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !quitting_) {
    quitting_ = true;
    // A quit that another window refused hands the sheet back to the store.
    QTimer::singleShot(0, this, [this] {
      quitting_ = false;
      sync();
    });
  }
  return QDialog::eventFilter(watched, event);
}

void SheetHost::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  keepReturnForTheDefaultButton();
  qApp->installEventFilter(this);
}

void SheetHost::hideEvent(QHideEvent *event) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(event);
}

namespace {

void fillSettingsSheet(SheetHost &sheet, SystemMonitor &monitor, UpdateCheck &updates) {
  sheet.setContent(new SettingsView(
      monitor, [host = &sheet] { host->accept(); }, updates));
}

void fillSetupWizardSheet(SheetHost &sheet, SystemMonitor &monitor) {
  sheet.setContent(new SetupWizardView(monitor, &sheet));
  // As tall as the wrapped step texts need at the sheet's width.
  const int width = SetupWizardView::sheetWidth;
  const int height =
      sheet.hasHeightForWidth() ? sheet.heightForWidth(width) : sheet.sizeHint().height();
  sheet.resize(width, height);
}

} // namespace

SheetHost *makeSettingsSheet(SystemMonitor &monitor, UpdateCheck &updates, QWidget *window) {
  auto *sheet = new SheetHost(monitor,
                              {[](const SystemMonitor &m) { return m.showSettings(); },
                               [](SystemMonitor &m) { m.assignShowSettings(false); }},
                              window, [&monitor, &updates](SheetHost &sheet) {
                                fillSettingsSheet(sheet, monitor, updates);
                              });
  sheet->setObjectName(QStringLiteral("sheet.settings"));
  sheet->setWindowTitle(QStringLiteral("Settings"));
  sheet->setFixedWidth(760);
  sheet->setPreferredHeight(680);
  return sheet;
}

SheetHost *makeSetupWizardSheet(SystemMonitor &monitor, QWidget *window) {
  auto *sheet =
      new SheetHost(monitor,
                    {[](const SystemMonitor &m) { return m.showSetupWizard(); },
                     [](SystemMonitor &m) { m.completeSetupWizard(); }},
                    window, [&monitor](SheetHost &sheet) { fillSetupWizardSheet(sheet, monitor); });
  sheet->setObjectName(QStringLiteral("sheet.setupWizard"));
  sheet->setWindowTitle(QStringLiteral("Set Up Tarnwick"));
  sheet->setFixedWidth(SetupWizardView::sheetWidth);
  return sheet;
}
