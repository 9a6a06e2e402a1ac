/*
 * Builds the small widgets that cards are made of and changes them later. Each factory creates its
 * widget with the given parent, which then owns it, and sets its object name, font and colour. The
 * setters change a piece that already exists.
 */
#include "ui/kit/card_parts.h"
#include "ui/kit/palette_follower.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/kit_widgets.h"
#include "ui/kit/symbol_icon.h"

namespace CardParts {

QLabel *textLabel(QWidget *parent, const QString &name, const QFont &font, const QColor &color,
                  bool wraps) {
  // A wrapping label keeps its heights: a relayout of the page asks each one.
  auto *label = wraps ? new WrappingLabel(parent) : new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setWordWrap(wraps);
  setForeground(label, color);
  return label;
}

void setTextColor(QWidget *widget, const QColor &color) {
  setFollowedColour(widget, {QPalette::WindowText, QPalette::ButtonText}, color);
}

ElidingLabel *elidingLabel(QWidget *parent, const QString &name, const QFont &font,
                           const QColor &color) {
  // The kit's one-line eliding label: plain, bounded, and painted with room
  // for underscores and descenders.
  auto *label = new ElidingLabel(1, parent);
  label->setObjectName(name);
  label->setFont(font);
  // Ignored across, so the layout alone sets the label's width and a long text never widens the
  // card. Its width stays free to shrink below the text.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setForeground(label, color);
  return label;
}

// `label` must be one made by elidingLabel. The cast is unchecked, and any other QLabel here is
// undefined behaviour.
void setElidedText(QLabel *label, const QString &text) {
  static_cast<ElidingLabel *>(label)->setFullText(text);
}

QPushButton *symbolButton(QWidget *parent, const QString &title, const QString &symbol) {
  auto *button = new QPushButton(title, parent);
  // With an empty symbol the button gets no icon and no symbolName property, only its title.
  if (!symbol.isEmpty()) {
    button->setIcon(symbolIcon(symbol));
    button->setProperty("symbolName", symbol);
  }
  return button;
}

void setButtonText(QPushButton *button, const QString &text) {
  if (button->text() != text) button->setText(text);
}

// Built with the card as its parent, the stack becomes the card's layout. Ten points separate its
// pieces.
QVBoxLayout *cardStack(QWidget *card) {
  auto *stack = new QVBoxLayout(card);
  stack->setSpacing(10);
  return stack;
}

} // namespace CardParts
