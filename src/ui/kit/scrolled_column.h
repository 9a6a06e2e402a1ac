#pragma once

// A column of content scrolled by a QScrollArea with whatever lies behind the
// area showing through it: the window's background behind a page, a panel's
// fill behind a transcript.
//
// QScrollArea::setWidget turns the widget's background filling on, which
// makes the column opaque. Qt then scrolls an opaque column by copying its
// pixels and paints the strip it uncovers in a pass of its own for opaque
// widgets, and a widget asked to repaint while that pass runs (an item view
// carrying out its pending relayout when painted, say) is painted whole,
// unclipped by the scroll area: rows beyond the view land over the widgets
// around it. A column that paints no background of its own is repainted with
// the window under it instead, and nothing in it is ever painted past the
// area's edges.

class QScrollArea;
class QWidget;

// Makes `column` the widget `area` scrolls, with neither the column nor the
// area's viewport filling a background.
void setScrolledColumn(QScrollArea *area, QWidget *column);
