/*
 * Gives self-drawn widgets screen-reader roles by storing a kind and the value figures as dynamic
 * properties on the widget, and by installing, on the first mark, a factory that builds a
 * MarkedWidget for any widget carrying the kind property. MarkedWidget works out its role, name,
 * state, press action and value interface from that kind and those properties, read fresh on each
 * question. Marking drops any interface Qt already holds that is not for the current kind, so the
 * next query goes through the factory. Value and checked changes are sent as events only while an
 * accessibility client is active.
 */
#include "ui/kit/accessible_roles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

// Stored in the widget's kKind property as an int and rebuilt with Kind(int) in the factory; an
// int outside these values still reaches roleOf's final return.
enum class Kind { valueIndicator = 1, pageTab, pageTabList, choice, choiceGroup };

// The widget's own properties hold all the state, so the interface carries nothing but its kind;
// kTold only flags that the toggled connection exists.
const char *const kKind = "accessibleKind";
const char *const kValue = "accessibleValue";
const char *const kMinimum = "accessibleMinimum";
const char *const kMaximum = "accessibleMaximum";
const char *const kTold = "accessibleToldWhenChecked";

// The page-tab list breaks out to the final return, which also answers any value outside the enum,
// so a role always comes back.
QAccessible::Role roleOf(Kind kind) {
  switch (kind) {
  case Kind::valueIndicator:
    return QAccessible::ProgressBar;
  case Kind::pageTab:
    return QAccessible::PageTab;
  case Kind::choice:
    return QAccessible::RadioButton;
  case Kind::choiceGroup:
    return QAccessible::Grouping;
  case Kind::pageTabList:
    break;
  }
  return QAccessible::PageTabList;
}

// One class for every kind; only an indicator hands out the value interface, through
// interface_cast.
class MarkedWidget : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  MarkedWidget(QWidget *widget, Kind kind) : QAccessibleWidget(widget, roleOf(kind)), kind_(kind) {}

  Kind kind() const { return kind_; }

  // An explicit accessible name wins; a button without one falls back to its text with every '&'
  // removed, so "&Memory" reads "Memory". An indicator whose value was never set reads "0", since
  // an invalid variant converts to 0.0.
  QString text(QAccessible::Text which) const override {
    if (which == QAccessible::Name) {
      QString name = widget()->accessibleName();
      if (name.isEmpty())
        if (auto *button = qobject_cast<QAbstractButton *>(widget()))
          name = button->text().remove(u'&');
      return name;
    }
    if (which == QAccessible::Value && kind_ == Kind::valueIndicator)
      return QString::number(currentValue().toDouble());
    return QAccessibleWidget::text(which);
  }

  // A tab reports selection and a choice reports checked, both taken from the button's checked
  // flag; a marked widget that is not a button keeps the base state.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const auto *button = qobject_cast<const QAbstractButton *>(widget());
    if (kind_ == Kind::pageTab && button) {
      state.selectable = true;
      state.selected = button->isChecked();
    } else if (kind_ == Kind::choice && button) {
      state.checkable = true;
      state.checked = button->isChecked();
    } else if (kind_ == Kind::valueIndicator) {
      state.readOnly = true;
    }
    return state;
  }

  // Other kinds fall through, so a tab or a choice never claims a value.
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && kind_ == Kind::valueIndicator)
      return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Put first so the press is the default action for tabs and choices.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (pressable()) names.prepend(pressAction());
    return names;
  }
  // Clicks only an enabled tab or choice; any other name, kind or a disabled button goes to
  // QAccessibleWidget.
  void doAction(const QString &name) override {
    auto *button = qobject_cast<QAbstractButton *>(widget());
    if (button && button->isEnabled() && pressable() && name == pressAction()) {
      button->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  // Read from the property each time, so setIndicatorValue never has to reach the interface
  // object.
  QVariant currentValue() const override { return widget()->property(kValue); }
  // A shown figure, not a control: it cannot be set from outside.
  void setCurrentValue(const QVariant &) override {}
  QVariant maximumValue() const override { return widget()->property(kMaximum); }
  QVariant minimumValue() const override { return widget()->property(kMinimum); }
  QVariant minimumStepSize() const override { return 0.0; }

private:
  bool pressable() const { return kind_ == Kind::pageTab || kind_ == Kind::choice; }

  Kind kind_;
};

// Asked about every object; a non-widget or an unmarked widget gets nullptr, leaving the answer to
// Qt's own factories.
QAccessibleInterface *markedWidgets(const QString &, QObject *object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant kind = object->property(kKind);
  if (!kind.isValid()) return nullptr;
  return new MarkedWidget(static_cast<QWidget *>(object), Kind(kind.toInt()));
}

// Qt keeps the interface it made for a widget until the widget goes, and it
// makes one as soon as the widget announces a change (setting a button's
// text does): one made before the mark, or under another mark, is dropped,
// so the next question gets the one marked now.
void mark(QWidget *widget, Kind kind) {
  // The static's one-time initialisation installs the factory once; the comma expression only
  // gives it a bool to hold.
  static const bool installed = (QAccessible::installFactory(markedWidgets), true);
  Q_UNUSED(installed);
  widget->setProperty(kKind, int(kind));
  // Asked after the property is set, this returns the interface Qt already holds or a fresh one
  // from the factory.
  QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
  const auto *marked = dynamic_cast<MarkedWidget *>(made);
  if (made && (!marked || marked->kind() != kind))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void tellWhenChecked(QAbstractButton *button) {
  // Once, however often the button is marked.
  if (button->property(kTold).toBool()) return;
  button->setProperty(kTold, true);
  // The button is the connection's context, so the connection ends when the button goes.
  QObject::connect(button, &QAbstractButton::toggled, button, [button] {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    // Both flags are set because a tab reports selected and a choice reports checked; one event
    // serves either kind.
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
  });
}

} // namespace

namespace accessible_roles {

// The value is seeded with the minimum only when none was ever set, so marking again keeps the
// shown figure; markValueIndicator(w, "CPU") reads 0 until setIndicatorValue.
void markValueIndicator(QWidget *widget, const QString &name, double minimum, double maximum) {
  mark(widget, Kind::valueIndicator);
  widget->setAccessibleName(name);
  widget->setProperty(kMinimum, minimum);
  widget->setProperty(kMaximum, maximum);
  if (!widget->property(kValue).isValid()) widget->setProperty(kValue, minimum);
}

void setIndicatorValue(QWidget *widget, double value) {
  // An unchanged figure sends no event.
  if (widget->property(kValue) == QVariant(value)) return;
  widget->setProperty(kValue, value);
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(widget, value);
  QAccessible::updateAccessibility(&event);
}

void markPageTab(QAbstractButton *button) {
  mark(button, Kind::pageTab);
  tellWhenChecked(button);
}

// Holds the tabs and has no checked state, so nothing is connected.
void markPageTabList(QWidget *widget, const QString &name) {
  mark(widget, Kind::pageTabList);
  widget->setAccessibleName(name);
}

void markChoice(QAbstractButton *button) {
  mark(button, Kind::choice);
  tellWhenChecked(button);
}

void markChoiceGroup(QWidget *widget, const QString &name) {
  mark(widget, Kind::choiceGroup);
  widget->setAccessibleName(name);
}

} // namespace accessible_roles
