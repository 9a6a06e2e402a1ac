/*
 * Paints a checkable tool button whose chosen state is its own rounded fill instead of the style's
 * shade. The colours of an idle face, drawn by the style, are the ground the theme's tint must
 * stand 3:1 apart from. Unchecked, the style paints the button and only the focus ring is added,
 * in that moved tint. Checked, the fill is drawn first, then the style paints the label over it
 * with its state cleared and its title and symbol in whichever of white or ink reads on the fill.
 */
#include "ui/kit/choice_button.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "ui/kit/contrast.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {

// Mixes a and b channel by channel in RGB, dropping alpha: share 0 gives a and share 1 gives b, so
// 0.6 lands three fifths of the way from the fill to the face.
QColor between(const QColor &a, const QColor &b, float share) {
  const QColor x = a.toRgb();
  const QColor y = b.toRgb();
  return QColor::fromRgbF(x.redF() + (y.redF() - x.redF()) * share,
                          x.greenF() + (y.greenF() - x.greenF()) * share,
                          x.blueF() + (y.blueF() - x.blueF()) * share);
}

} // namespace

ChoiceButton::ChoiceButton(QWidget *parent) : QToolButton(parent) {
  setCheckable(true);
}

const QList<QColor> &ChoiceButton::idleFace() {
  // The style draws the button as if idle (unchecked, unpressed, unhovered, unfocused, raised
  // unless auto-raise) with no title or icon, so only the bare face's colours are taken.
  return face_.of(this, [this](QPainter &painter, const QRect &box) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.rect = box;
    option.state &= ~(QStyle::State_On | QStyle::State_Sunken | QStyle::State_MouseOver |
                      QStyle::State_HasFocus);
    option.state |= QStyle::State_Off;
    if (!autoRaise()) option.state |= QStyle::State_Raised;
    option.text.clear();
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
  });
}

QIcon ChoiceButton::symbolIn(const QColor &color) {
  const QString name = property("symbolName").toString();
  // Without a "symbolName" property the button's own icon is used as it stands.
  if (name.isEmpty()) return icon();
  // The symbol is rebuilt only when the ink changes or none exists yet, not on every repaint.
  if (color != symbolColor_ || symbol_.isNull()) {
    symbolColor_ = color;
    symbol_ = symbolIcon(name, color);
  }
  return symbol_;
}

void ChoiceButton::paintEvent(QPaintEvent *event) {
  const QList<QColor> &face = idleFace();
  if (!isChecked()) {
    QToolButton::paintEvent(event);
    if (showsFocusRing(this)) {
      QPainter painter(this);
      paintFocusRing(painter, QRectF(rect()),
                     contrast::standingApart(TarnTheme::tint(), face, contrast::kMark));
    }
    return;
  }
  // Passing true also requires white or the theme's ink to read 4.5:1 on the fill, since the title
  // is drawn on it.
  QColor fill = contrast::standingApart(TarnTheme::tint(), face, contrast::kMark, true);
  // A chosen option that cannot be changed now keeps its place, faded.
  if (!isEnabled()) fill = between(fill, face.first(), 0.6f);
  const QColor ink = contrast::readableOn(fill);

  QStylePainter painter(this);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  painter.restore();

  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Drawn as if raised: a style shifts the title of a pressed or checked
  // button, and the fill already says it is chosen.
  option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
  // Every colour group gets the ink, so the title keeps it in an inactive window and while
  // disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    option.palette.setColor(group, QPalette::ButtonText, ink);
  option.icon = symbolIn(ink);
  painter.drawControl(QStyle::CE_ToolButtonLabel, option);
  if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), ink);
}
