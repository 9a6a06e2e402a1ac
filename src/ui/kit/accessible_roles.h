#pragma once

// What a screen reader is told about the widgets that draw themselves: a
// gauge or bar is a progress bar named by its title with its figure as the
// value; a route of the sidebar is a page tab, selected while it is the
// current page; a segment of a picker is a radio button of a named group, one
// exclusive choice. Plain Qt would call a gauge's ring a nameless filler, and
// a route or a segment a check box of its own. (A switch stays what Qt makes
// of a two-state button, a check box: the one toggle role a screen reader on
// Linux reads with its state.)
//
// A widget is marked once, before anything asks about it; the kit's
// accessibility factory then answers for it.

#include <QString>

class QAbstractButton;
class QWidget;

namespace accessible_roles {

// A progress bar named `name`, whose value runs from `minimum` to `maximum`.
void markValueIndicator(QWidget *widget, const QString &name, double minimum = 0,
                        double maximum = 100);
// The figure it shows now; tells a listening screen reader when it changes.
void setIndicatorValue(QWidget *widget, double value);

// One page of a set of pages: a page tab, selected while the button is checked.
void markPageTab(QAbstractButton *button);
// The widget that holds the page tabs, named `name`.
void markPageTabList(QWidget *widget, const QString &name);

// One option of several, of which one is chosen: a radio button, checked
// while the button is.
void markChoice(QAbstractButton *button);
// The widget that holds the options, a group named `name`.
void markChoiceGroup(QWidget *widget, const QString &name);

} // namespace accessible_roles
