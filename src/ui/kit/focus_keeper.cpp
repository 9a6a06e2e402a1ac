/*
 * Keeps the focus near a control that is disabled while it holds the focus, using an
 * application-wide event filter that acts on three kinds of event. A FocusOut on a widget that is
 * already disabled records the widget and where each enclosing scroll area stood. The
 * EnabledChange that follows for that same widget puts those areas back and parks the focus on its
 * nearest enabled, visible ancestor. A later EnabledChange that enables it again returns the
 * focus, unless a FocusIn elsewhere ended the wait first.
 */
#include "ui/kit/focus_keeper.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>

void FocusKeeper::install() {
  static QPointer<FocusKeeper> installed;
  // The keeper is parented to qApp, so it lives as long as the application; with no application
  // there is nothing to filter.
  if (installed || !qApp) return;
  installed = new FocusKeeper(qApp);
  qApp->installEventFilter(installed);
}

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent) {}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::FocusOut:
    if (watched->isWidgetType()) {
      auto *widget = static_cast<QWidget *>(watched);
      if (!widget->isEnabled()) leftWhileDisabled(widget);
    }
    break;
  case QEvent::FocusIn:
    // The user chose another control: the wait is over. The focus that
    // passes on its way from a disabled control is not the user's choice.
    if (watched->isWidgetType() && watched != holder_ && watched != waiting_ && !leaving_) {
      waiting_.clear();
      holder_.clear();
    }
    break;
  case QEvent::EnabledChange:
    if (watched->isWidgetType()) {
      auto *widget = static_cast<QWidget *>(watched);
      if (widget->isEnabled())
        enabled(widget);
      else
        disabled(widget);
    }
    break;
  default:
    break;
  }
  // The event always goes on: the keeper only watches and never swallows one.
  return QObject::eventFilter(watched, event);
}

void FocusKeeper::leftWhileDisabled(QWidget *control) {
  // Called while the focus moves on, before a scroll area scrolls to the
  // control that takes it.
  leaving_ = control;
  // Entries from an earlier leave are dropped, then the scroll areas enclosing this control are
  // recorded from the innermost outward.
  positions_.clear();
  for (QWidget *up = control->parentWidget(); up; up = up->parentWidget())
    if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
      positions_.append(
          {area, area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
}

void FocusKeeper::disabled(QWidget *control) {
  // A control that is disabled without having just lost the focus leaves all state untouched.
  if (leaving_ != control) return;
  leaving_.clear();
  for (const ScrollPosition &position : std::as_const(positions_)) {
    // A scroll area deleted in the meantime reads as null through its QPointer and is skipped.
    if (!position.area) continue;
    position.area->horizontalScrollBar()->setValue(position.horizontal);
    position.area->verticalScrollBar()->setValue(position.vertical);
  }
  positions_.clear();
  QWidget *holder = control->parentWidget();
  // The focus is parked on the first ancestor that is both enabled and visible; if there is none,
  // nothing waits.
  while (holder && !(holder->isEnabled() && holder->isVisible()))
    holder = holder->parentWidget();
  if (!holder) return;
  waiting_ = control;
  holder_ = holder;
  // waiting_ and holder_ are set before setFocus, so the FocusIn this raises on the holder matches
  // holder_ and keeps the wait.
  holder->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::enabled(QWidget *control) {
  if (control != waiting_) return;
  QWidget *holder = holder_;
  // The wait ends either way; the focus returns only if the holder still has the window's focus
  // and the control is visible.
  waiting_.clear();
  holder_.clear();
  if (holder && control->window()->focusWidget() == holder && control->isVisible())
    control->setFocus(Qt::OtherFocusReason);
}
