#pragma once

// The small pieces the cards of the Overview and the Disk Autopilot card are
// built from: plain labels, one-line eliding labels, symbol buttons and the
// card's stack, each setting only what changed.

#include <QColor>
#include <QFont>
#include <QString>

class ElidingLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace CardParts {
QLabel *textLabel(QWidget *parent, const QString &name, const QFont &font, const QColor &color,
                  bool wraps = false);
void setTextColor(QWidget *widget, const QColor &color);
ElidingLabel *elidingLabel(QWidget *parent, const QString &name, const QFont &font,
                           const QColor &color);
void setElidedText(QLabel *label, const QString &text);
QPushButton *symbolButton(QWidget *parent, const QString &title, const QString &symbol);
void setButtonText(QPushButton *button, const QString &text);
QVBoxLayout *cardStack(QWidget *card);
} // namespace CardParts
