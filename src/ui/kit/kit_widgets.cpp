#include "ui/kit/kit_widgets.h"
#include "ui/kit/palette_follower.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ui/kit/accessible_roles.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/choice_button.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/plain_tool_tip.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"

// The kit's own symbol drawings join the window's under the same prefix; a
// static library needs its resources registered by hand.
static void registerKitSymbols() {
  Q_INIT_RESOURCE(kit_icons);
}

namespace {
const bool kitSymbolsRegistered = (registerKitSymbols(), true);
} // namespace

int descenderRoom(const QFontMetrics &metrics) {
  const QRect underscore = metrics.boundingRect(QChar(u'_'));
  return std::max(0, underscore.bottom() + 1 - metrics.descent());
}

static bool paintsUnclipped(const QLabel *label) {
  const Qt::TextInteractionFlags selecting =
      Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
  return label->textFormat() == Qt::PlainText && !(label->textInteractionFlags() & selecting) &&
         label->pixmap().isNull() && label->frameShape() == QFrame::NoFrame;
}

void paintUnclippedText(QLabel *label, int room) {
  QPainter painter(label);
  // The text's line box is a fraction of a pixel taller than the whole pixels
  // a label is given, and a text that does not fit its rectangle is cut at
  // it; the glyphs that reach below the line would go with it.
  int flags =
      QStyle::visualAlignment(label->layoutDirection(), label->alignment()) | Qt::TextDontClip;
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin() - room);
  label->style()->drawItemText(&painter, area, flags, label->palette(), label->isEnabled(),
                               label->text(), label->foregroundRole());
}

WrappingLabel::WrappingLabel(QWidget *parent)
    : QLabel(parent), room_(descenderRoom(fontMetrics())) {}

int WrappingLabel::heightForWidth(int width) const {
  const QString current = text();
  const QMargins margins = contentsMargins();
  if (current != text_ || margins != margins_ || margin() != margin_ || indent() != indent_ ||
      wordWrap() != wrap_ || textFormat() != format_) {
    text_ = current;
    margins_ = margins;
    margin_ = margin();
    indent_ = indent();
    wrap_ = wordWrap();
    format_ = textFormat();
    measures_.fill(Measure());
  }
  for (const Measure &measure : measures_)
    if (measure.width == width) return measure.height;
  const int text = QLabel::heightForWidth(width);
  const int height = text < 0 ? text : text + room_;
  measures_[next_] = Measure{width, height};
  next_ = (next_ + 1) % measures_.size();
  return height;
}

QSize WrappingLabel::sizeHint() const {
  return QLabel::sizeHint() + QSize(0, room_);
}

QSize WrappingLabel::minimumSizeHint() const {
  return QLabel::minimumSizeHint() + QSize(0, room_);
}

void WrappingLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) room_ = descenderRoom(fontMetrics());
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    measures_.fill(Measure());
}

void WrappingLabel::paintEvent(QPaintEvent *event) {
  if (paintsUnclipped(this) && indent() <= 0)
    paintUnclippedText(this, room_);
  else
    QLabel::paintEvent(event);
}

QLabel *wrappingLabel(const QString &text, SystemStyle::TextStyle style, bool secondary,
                      QWidget *parent) {
  auto *label = new WrappingLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(SystemStyle::font(style));
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  if (secondary) setForeground(label, SystemStyle::secondary());
  setLabelText(label, text);
  return label;
}

QPushButton *labelledButton(const QString &title, const QString &symbol, QWidget *parent) {
  auto *button = new QPushButton(symbolIcon(symbol), title, parent);
  button->setProperty("symbolName", symbol);
  return button;
}

namespace {

const char *const kDestructive = "destructive";

void setDestructiveTitle(QAbstractButton *button) {
  const bool destructive = button->property(kDestructive).toBool();
  const QPalette standard = QApplication::palette(button);
  QPalette palette = button->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor title =
        destructive ? SystemStyle::red() : standard.color(group, QPalette::ButtonText);
    palette.setColor(group, QPalette::ButtonText, title);
  }
  palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                   standard.color(QPalette::Disabled, QPalette::ButtonText));
  if (palette != button->palette()) button->setPalette(palette);
}

} // namespace

void markDestructive(QAbstractButton *button, bool destructive) {
  button->setProperty(kDestructive, destructive);
  setDestructiveTitle(button);
  // The title's colours are the palette's of the moment they were set: when
  // the desktop turns dark or light, they are set again from the new palette,
  // so the red stays the palette's red and a disabled title stays dimmed
  // against the new faces instead of keeping the old palette's grey.
  onPaletteSwitch(button, [button] { setDestructiveTitle(button); });
}

void setForeground(QWidget *widget, const QColor &color) {
  setFollowedColour(widget, {QPalette::WindowText, QPalette::Text}, color);
}

// ElidingLabel

ElidingLabel::ElidingLabel(int lines, QWidget *parent)
    : QLabel(parent), lines_(lines < 2 ? 1 : 2), room_(descenderRoom(fontMetrics())) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setWordWrap(lines_ > 1);
}

void ElidingLabel::setFullText(const QString &text) {
  const QString bounded = boundedText(text, ShownText::lineLimit);
  if (fullText_ == bounded && !bounded.isEmpty()) return;
  fullText_ = bounded;
  setProperty("fullText", bounded);
  setPlainToolTip(this, text);
  refresh();
}

QSize ElidingLabel::sizeHint() const {
  // The text's own width, rounded up: the eliding compares that fractional
  // width with the width given, so a hint rounded down cuts the last letters
  // of a text that was asked to fit whole.
  const QFontMetricsF metrics(font());
  const QMargins margins = contentsMargins();
  return {int(std::ceil(metrics.horizontalAdvance(fullText_))) + margins.left() + margins.right(),
          QFontMetrics(font()).lineSpacing() * lines_ + margins.top() + margins.bottom() + room_};
}

QSize ElidingLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {0,
          QFontMetrics(font()).lineSpacing() * lines_ + margins.top() + margins.bottom() + room_};
}

int ElidingLabel::heightForWidth(int width) const {
  const int text = QLabel::heightForWidth(width);
  return text < 0 ? text : text + room_;
}

void ElidingLabel::resizeEvent(QResizeEvent *event) {
  QLabel::resizeEvent(event);
  refresh();
}

void ElidingLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    room_ = descenderRoom(fontMetrics());
    refresh();
  }
}

void ElidingLabel::paintEvent(QPaintEvent *event) {
  if (paintsUnclipped(this) && indent() <= 0)
    paintUnclippedText(this, room_);
  else
    QLabel::paintEvent(event);
}

void ElidingLabel::refresh() {
  const QFontMetrics metrics(font());
  const int width = qMax(0, contentsRect().width());
  // The label breaks its lines itself; a line break of the text is a blank.
  const QString flat = oneLineText(fullText_);
  QString shown;
  if (lines_ == 1) {
    shown = metrics.elidedText(flat, Qt::ElideRight, width);
  } else {
    // First line: as many whole words as fit; the rest is cut at its end.
    QTextLayout layout(flat, font());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
      first.setLineWidth(width);
      const int end = first.textStart() + first.textLength();
      layout.endLayout();
      const QString head = flat.left(end);
      const QString rest = flat.mid(end);
      shown = rest.isEmpty() ? head
                             : head.trimmed() + QLatin1Char('\n') +
                                   metrics.elidedText(rest.trimmed(), Qt::ElideRight, width);
    } else {
      layout.endLayout();
    }
  }
  if (text() != shown) QLabel::setText(shown);
}

// WorkspaceCard

WorkspaceCard::WorkspaceCard(const QString &title, const QString &symbol, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent), title_(new SectionTitle(title, symbol, this)),
      stack_(new QVBoxLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(10);
  stack_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  stack_->addWidget(title_);
}

void WorkspaceCard::setSentence(const QString &text) {
  if (!sentence_) {
    sentence_ = wrappingLabel(text, SystemStyle::TextStyle::Body, true, this);
    sentence_->setObjectName(QStringLiteral("card.sentence"));
    stack_->insertWidget(1, sentence_);
    return;
  }
  setLabelText(sentence_, text);
}

void WorkspaceCard::addToStack(QWidget *widget) {
  stack_->addWidget(widget);
}

// FilledPanel

FilledPanel::FilledPanel(Fill fill, int padding, QWidget *parent) : QFrame(parent), fill_(fill) {
  setContentsMargins(padding, padding, padding, padding);
}

void FilledPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_ == Fill::control ? TarnTheme::controlBackground()
                                          : TarnTheme::textBackground());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void paintOutlinedPanel(QWidget *widget) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, TarnTheme::textBackground());
  painter.setPen(QPen(TarnTheme::accentSoft(), 1));
  painter.drawPath(shape);
}

// CapsuleLabel

CapsuleLabel::CapsuleLabel(QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFont(capsuleFont());
  setContentsMargins(6, 2, 6, 2);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QFont &CapsuleLabel::capsuleFont() {
  static const QFont font = [] {
    QFont f = SystemStyle::font(SystemStyle::TextStyle::Caption2);
    f.setWeight(QFont::DemiBold);
    return f;
  }();
  return font;
}

void CapsuleLabel::paintFill(QPainter &painter, const QRectF &box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = SystemStyle::quaternary();
  fill.setAlphaF(fill.alphaF() * 0.7f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.restore();
}

void CapsuleLabel::paintEvent(QPaintEvent *event) {
  {
    QPainter painter(this);
    paintFill(painter, QRectF(rect()));
  }
  QLabel::paintEvent(event);
}

// ProtectedCapsule

namespace {
const QFont &capsuleFont() {
  return CapsuleLabel::capsuleFont();
}
const QString &protectedText() {
  static const QString text = QStringLiteral("Protected");
  return text;
}
} // namespace

ProtectedCapsule::ProtectedCapsule(QWidget *parent) : QLabel(parent) {
  setObjectName(QStringLiteral("protected.capsule"));
  setTextFormat(Qt::PlainText);
  setText(protectedText());
  setFont(capsuleFont());
  setFixedSize(capsuleSize());
}

QSize ProtectedCapsule::capsuleSize() {
  static const QSize size = [] {
    const QFontMetrics metrics(capsuleFont());
    return QSize(metrics.horizontalAdvance(protectedText()) + 12, metrics.height() + 4);
  }();
  return size;
}

QSize ProtectedCapsule::paint(QPainter &painter, const QPoint &topLeft, const QPalette &palette) {
  const QSize size = capsuleSize();
  const QRectF box(topLeft, size);
  CapsuleLabel::paintFill(painter, box);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(capsuleFont());
  QColor text = palette.color(QPalette::WindowText);
  text.setAlphaF(SystemStyle::secondary().alphaF());
  painter.setPen(text);
  painter.drawText(box, Qt::AlignCenter, protectedText());
  painter.restore();
  return size;
}

void ProtectedCapsule::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paint(painter, QPoint(0, 0), palette());
}

// FlowLayout

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
  items_.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
  return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem *item : items_)
    size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (QLayoutItem *item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    width += hint.width() + (width > 0 ? spacing() : 0);
    height = qMax(height, hint.height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem *item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + spacing();
      lineHeight = 0;
    }
    // An item wider than the whole row is narrowed to it rather than cut.
    if (apply)
      item->setGeometry(
          QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
    x += hint.width() + spacing();
    lineHeight = qMax(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}

namespace {

// The arrow keys choose the segment beside the focused one. Qt's own handling
// chooses it and then gives that segment the focus, whatever choosing did:
// where the choice switched the page the picker stood on, the focus landed
// on a segment of the page now hidden, out of sight and out of reach of a
// screen reader. Here the focus follows the choice the picker shows (a
// refused choice leaves it where it was), and only while the picker is still
// shown: a page that replaced it places the focus itself.
class SegmentKeys : public QObject {
public:
  SegmentKeys(QWidget *picker, QButtonGroup *group, QObject *segment)
      : QObject(segment), picker_(picker), group_(group) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || (key->modifiers() & ~Qt::KeypadModifier)) return false;
    const int forward = picker_->layoutDirection() == Qt::RightToLeft ? -1 : 1;
    switch (key->key()) {
    case Qt::Key_Up:
      step(button, -1);
      return true;
    case Qt::Key_Down:
      step(button, 1);
      return true;
    case Qt::Key_Left:
      step(button, -forward);
      return true;
    case Qt::Key_Right:
      step(button, forward);
      return true;
    default:
      return false;
    }
  }

private:
  void step(QAbstractButton *from, int by) {
    // The next segment that can be chosen; at either end the choice stays.
    QAbstractButton *next = nullptr;
    const int count = static_cast<int>(group_->buttons().size());
    for (int index = group_->id(from) + by; index >= 0 && index < count; index += by) {
      QAbstractButton *candidate = group_->button(index);
      if (candidate && candidate->isEnabled() && candidate->isVisibleTo(picker_)) {
        next = candidate;
        break;
      }
    }
    if (!next) return;
    const QPointer<QWidget> picker(picker_);
    next->click();
    if (!picker || !picker->isVisible()) return;
    if (QAbstractButton *chosen = group_->checkedButton())
      chosen->setFocus(by < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  }

  QWidget *picker_;
  QButtonGroup *group_;
};

} // namespace

// SegmentedPicker

SegmentedPicker::SegmentedPicker(const QString &title, QWidget *parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  if (!title.isEmpty()) {
    auto *label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    row_->addWidget(label);
    row_->addSpacing(10);
  }
  accessible_roles::markChoiceGroup(this, title);
  row_->addStretch(1);
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::activated);
  connect(group_, &QButtonGroup::buttonToggled, this, [this] { keepTabOnChosen(); });
}

// Qt leaves the group's one Tab stop on whichever segment last had the focus,
// so Tab could ring a segment beside the chosen one. The chosen segment is
// the stop; with none chosen, each is. The arrow keys still reach them all.
void SegmentedPicker::keepTabOnChosen() {
  const QAbstractButton *chosen = group_->checkedButton();
  for (QAbstractButton *button : group_->buttons())
    button->setFocusPolicy(!chosen || button == chosen ? Qt::TabFocus : Qt::NoFocus);
}

QToolButton *SegmentedPicker::addSegment(const QString &title, const QString &identifier) {
  auto *button = new ChoiceButton(this);
  button->setText(title);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(title) + 24);
  // One of several: the group keeps one chosen, and the button is told as a
  // radio button.
  button->setAutoExclusive(true);
  if (pages_)
    accessible_roles::markPageTab(button);
  else
    accessible_roles::markChoice(button);
  button->installEventFilter(new SegmentKeys(this, group_, button));
  if (!identifier.isEmpty()) button->setObjectName(identifier);
  const int index = count();
  group_->addButton(button, index);
  row_->insertWidget(row_->count() - 1, button, 1);
  keepTabOnChosen();
  return button;
}

void SegmentedPicker::showsPages(const QString &name) {
  pages_ = true;
  accessible_roles::markPageTabList(this, name);
  for (QAbstractButton *button : group_->buttons())
    accessible_roles::markPageTab(button);
}

void SegmentedPicker::setCurrentIndex(int index) {
  {
    const QSignalBlocker blocker(group_);
    if (QAbstractButton *button = group_->button(index)) {
      if (!button->isChecked()) button->setChecked(true);
    } else {
      // No segment for the value: nothing checked.
      group_->setExclusive(false);
      for (QAbstractButton *button : group_->buttons())
        button->setChecked(false);
      group_->setExclusive(true);
    }
  }
  keepTabOnChosen();
}

int SegmentedPicker::currentIndex() const {
  return group_->checkedId();
}

QToolButton *SegmentedPicker::segment(int index) const {
  return qobject_cast<QToolButton *>(group_->button(index));
}

int SegmentedPicker::count() const {
  return static_cast<int>(group_->buttons().size());
}

// DisclosureGroup

DisclosureGroup::DisclosureGroup(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), toggle_(new QToolButton(this)), content_(content) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  toggle_->setText(title);
  toggle_->setCheckable(true);
  toggle_->setAutoRaise(true);
  toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle_->setArrowType(Qt::RightArrow);
  stack->addWidget(toggle_);
  content_->setParent(this);
  stack->addWidget(content_);
  content_->setVisible(false);
  connect(toggle_, &QToolButton::toggled, this, [this](bool on) {
    toggle_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(on);
    emit expandedChanged(on);
  });
}

void DisclosureGroup::setExpanded(bool expanded) {
  const QSignalBlocker blocker(this);
  toggle_->setChecked(expanded);
}

bool DisclosureGroup::isExpanded() const {
  return toggle_->isChecked();
}

ColorDot::ColorDot(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), color_(color) {
  setFixedSize(diameter, diameter);
  setProperty("dotColor", color);
  followPalette();
}

void ColorDot::setColor(const QColor &color) {
  if (color == color_) return;
  color_ = color;
  setProperty("dotColor", color);
  followPalette();
  update();
}

// A dot in a colour of the palette (a status's green or orange) takes the
// same colour of the next one; a colour of its own stays.
void ColorDot::followPalette() {
  onPaletteSwitch(this, [this, takenFrom = QApplication::palette()] {
    if (const auto same = sameColourIn(takenFrom, QApplication::palette(), color_)) setColor(*same);
  });
}

void ColorDot::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF(rect()));
}
namespace {

// The style draws a plain rule as a line, which the raster engine splits into
// one span per pixel and, for a rule across a page, hands to worker threads on
// every repaint. The rule is kept as a picture and copied instead.
class DividerLine : public QFrame {
public:
  using QFrame::QFrame;

protected:
  void paintEvent(QPaintEvent *event) override {
    QPainter painter(this);
    const quint64 key = (quint64(quint32(frameStyle())) << 32) |
                        (quint64(quint16(lineWidth())) << 16) | quint16(midLineWidth());
    picture_.paint(painter, *this, event->rect(), key,
                   [this](QPainter &canvas) { drawFrame(&canvas); });
  }
  void changeEvent(QEvent *event) override {
    QFrame::changeEvent(event);
    if (changesLook(event)) picture_.invalidate();
  }

private:
  PictureCache picture_;
};

} // namespace

QFrame *dividerLine(QWidget *parent) {
  auto *line = new DividerLine(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  setForeground(line, SystemStyle::quaternary());
  return line;
}
