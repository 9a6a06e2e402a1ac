#include "ui/kit/live_text_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <limits>

// The resolution fonts are measured at when no device is named; a painter on
// a widget measures at the widget's own.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// QPainter's line width for text that does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

bool textFitsKeptLayout(const QString &text) {
  if (text.isEmpty() || text.isRightToLeft()) return false;
  for (const QChar c : text) {
    // Tabs expand to stops and U+009C splits a text into length variants:
    // both are left to QLabel.
    if (c == u'\t' || c == QChar(0x9c)) return false;
  }
  return true;
}

// The text as QPainter lays it out: a newline breaks the line, a carriage
// return is a space.
QString shownText(QString text) {
  for (QChar &c : text) {
    if (c == u'\n')
      c = QChar::LineSeparator;
    else if (c == u'\r')
      c = u' ';
  }
  return text;
}

} // namespace

LiveTextLabel::LiveTextLabel(QWidget *parent) : QLabel(parent) {}

LiveTextLabel::~LiveTextLabel() = default;

bool LiveTextLabel::keptLayoutFits() const {
  const QString current = text();
  if (current != text_ || font() != font_) {
    text_ = current;
    font_ = font();
    layout_.reset();
    textFits_ = textFitsKeptLayout(text_);
    richIfAuto_ = textFits_ && Qt::mightBeRichText(text_);
  }
  if (!textFits_) return false;
  // The formats and settings that make QLabel lay the text out in a
  // QTextDocument or show a mnemonic.
  const Qt::TextFormat format = textFormat();
  if (format != Qt::PlainText && (format != Qt::AutoText || richIfAuto_)) return false;
  if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
    return false;
  if (focusPolicy() != Qt::NoFocus) return false;
  if (buddy() && text_.contains(u'&')) return false;
  // A frame brings its own indent; justified text stretches its lines.
  if (frameWidth() != 0 || (alignment() & Qt::AlignJustify)) return false;
  return true;
}

bool LiveTextLabel::paintsLikeAPlainLabel() const {
  // Decorations are drawn after all lines, a style sheet paints with its own
  // palette, and styles differ in how they show disabled text (etched,
  // dithered or plain).
  if (font_.underline() || font_.strikeOut() || font_.overline()) return false;
  if (!isEnabled() || style()->inherits("QStyleSheetStyle")) return false;
  return logicalDpiY() == qt_defaultDpiY();
}

QTextLayout &LiveTextLabel::layout() const {
  if (!layout_) {
    layout_ = std::make_unique<QTextLayout>(shownText(text_), font_);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    // The layout stays open: each width only clears the lines and breaks the
    // shaped text again, where a new beginLayout would shape it anew.
    layout_->beginLayout();
    const QFontMetricsF metrics(font_);
    leading_ = metrics.leading();
    overhang_ = -qMin<qreal>(0, metrics.minRightBearing());
    brokenAt_ = -1;
    unbroken_.reset();
    measures_.fill(Measure());
    ++shapings_;
  }
  return *layout_;
}

LiveTextLabel::Lines LiveTextLabel::breakLines(qreal lineWidth, qreal stopAtHeight) const {
  QTextLayout &kept = layout();
  if (brokenAt_ == lineWidth && stoppedAt_ == stopAtHeight) return broken_;
  kept.clearLayout();
  // The lines stack `leading` apart, each on a whole pixel, as QPainter
  // stacks them.
  Lines lines;
  lines.height = -leading_;
  for (;;) {
    QTextLine line = kept.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    lines.height += leading_;
    lines.height = qCeil(lines.height);
    line.setPosition(QPointF(0, lines.height));
    lines.height += line.ascent() + line.descent();
    lines.width = qMax(lines.width, line.naturalTextWidth());
    if (lines.height >= stopAtHeight) break;
  }
  brokenAt_ = lineWidth;
  stoppedAt_ = stopAtHeight;
  broken_ = lines;
  return lines;
}

// The size QFontMetrics::boundingRect gives the text in a rectangle `width`
// wide.
QSize LiveTextLabel::measure(int width) const {
  layout();
  const qreal lineWidth = wordWrap() ? qMax<qreal>(0, width) : kUnwrappedLineWidth;
  for (const Measure &kept : measures_)
    if (kept.lineWidth == lineWidth) return kept.size;
  // Lines that fit the width unbroken break the same at any width they fit:
  // the text is broken once for all of those widths. A line fits when its
  // width and the furthest any glyph of the font reaches past its advance do.
  if (!unbroken_)
    unbroken_ = breakLines(kUnwrappedLineWidth, std::numeric_limits<qreal>::infinity());
  const Lines lines = unbroken_->width + overhang_ <= lineWidth
                          ? *unbroken_
                          : breakLines(lineWidth, std::numeric_limits<qreal>::infinity());
  const QSize size(qCeil(lines.width), qCeil(lines.height));
  measures_[nextMeasure_] = Measure{lineWidth, size};
  nextMeasure_ = (nextMeasure_ + 1) % measures_.size();
  return size;
}

// QLabel's own rules for the size of a plain text at a width: -1 asks for the
// preferred size, where a wrapping text tries 80 average characters and then
// a half and a quarter of that while it stays short.
QSize LiveTextLabel::sizeForWidth(int width) const {
  if (minimumWidth() > 0) width = qMax(width, minimumWidth());
  const QMargins margins = contentsMargins();
  const QSize marginsSize(margins.left() + margins.right(), margins.top() + margins.bottom());
  int hextra = 2 * margin();
  int vextra = hextra;
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  if (indent() > 0) {
    if (align & (Qt::AlignLeft | Qt::AlignRight)) hextra += indent();
    if (align & (Qt::AlignTop | Qt::AlignBottom)) vextra += indent();
  }
  const QFontMetrics metrics(font_);
  const bool tryWidth = width < 0 && wordWrap();
  if (tryWidth)
    width = qMin(metrics.averageCharWidth() * 80, maximumSize().width());
  else if (width < 0)
    width = 2000;
  width -= hextra + marginsSize.width();
  QSize text = measure(width);
  if (tryWidth && text.height() < 4 * metrics.lineSpacing() && text.width() > width / 2)
    text = measure(width / 2);
  if (tryWidth && text.height() < 2 * metrics.lineSpacing() && text.width() > width / 4)
    text = measure(width / 4);
  return (QSize(text.width() + hextra, text.height() + vextra) + marginsSize)
      .expandedTo(minimumSize());
}

QSize LiveTextLabel::sizeHint() const {
  ensurePolished();
  if (!keptLayoutFits()) return QLabel::sizeHint();
  return sizeForWidth(-1);
}

QSize LiveTextLabel::minimumSizeHint() const {
  ensurePolished();
  if (!keptLayoutFits()) return QLabel::minimumSizeHint();
  const QSize hint = sizeForWidth(-1);
  // As tall as one line (or the hint, if that is less), as wide as the
  // longest word when wrapping.
  return QSize(sizeForWidth(0).width(),
               qMin(sizeForWidth(QWIDGETSIZE_MAX).height(), hint.height()));
}

int LiveTextLabel::heightForWidth(int width) const {
  if (!keptLayoutFits()) return QLabel::heightForWidth(width);
  return sizeForWidth(width).height();
}

void LiveTextLabel::showEvent(QShowEvent *event) {
  QLabel::showEvent(event);
  underlay_.attach(*this);
}

void LiveTextLabel::resizeEvent(QResizeEvent *event) {
  QLabel::resizeEvent(event);
  underlay_.attach(*this);
}

void LiveTextLabel::paintEvent(QPaintEvent *event) {
  if (!keptLayoutFits() || !paintsLikeAPlainLabel()) {
    if (underlay_.card()) {
      QPainter under(this);
      underlay_.paint(under, *this, event->rect());
    }
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  underlay_.paint(painter, *this, event->rect());
  drawFrame(&painter);
  // The rectangle QLabel gives its text: inside the margin and the indent.
  QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  if (const int m = indent(); m > 0) {
    if (align & Qt::AlignLeft) area.setLeft(area.left() + m);
    if (align & Qt::AlignRight) area.setRight(area.right() - m);
    if (align & Qt::AlignTop) area.setTop(area.top() + m);
    if (align & Qt::AlignBottom) area.setBottom(area.bottom() - m);
  }
  if (area.isEmpty()) return;

  // Broken at the area's width, stopping at the first line that reaches its
  // bottom, and centred by the lines laid out, as QPainter::drawText does.
  const QRectF box(area);
  const Lines lines =
      breakLines(wordWrap() ? qMax<qreal>(0, box.width()) : kUnwrappedLineWidth, box.height());
  qreal top = 0;
  if (align & Qt::AlignBottom)
    top = box.height() - lines.height;
  else if (align & Qt::AlignVCenter)
    top = (box.height() - lines.height) / 2;
  qreal left = 0;
  if (align & Qt::AlignRight)
    left = box.width() - lines.width;
  else if (align & Qt::AlignHCenter)
    left = (box.width() - lines.width) / 2;
  const bool clip = !box.contains(QRectF(box.x() + left, box.y() + top, lines.width, lines.height));

  // The pen QStyle::drawItemText takes: the foreground role of the palette
  // in the label's current colour group.
  painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
  if (clip) painter.setClipRect(box, Qt::IntersectClip);
  const QTextLayout &kept = *layout_;
  for (int i = 0; i < kept.lineCount(); ++i) {
    const QTextLine line = kept.lineAt(i);
    qreal x = 0;
    if (align & Qt::AlignRight)
      x = box.width() - line.horizontalAdvance();
    else if (align & Qt::AlignHCenter)
      x = (box.width() - line.horizontalAdvance()) / 2;
    line.draw(&painter, QPointF(box.x() + x, box.y() + top));
  }
}
