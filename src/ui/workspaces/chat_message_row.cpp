/*
 * Builds and refreshes one transcript entry. ChatMessageRow lays out a leading spacer, a
 * ChatBubble and a trailing spacer in one horizontal row. The bubble holds a header (symbol, role,
 * time) above a wrapping text label. setMessage moves the bubble to one side by resizing the two
 * spacers, and does so only when the sender side changes; it then refreshes the labels. ChatBubble
 * measures its own width from the header and text handed to it by setParts, and paints a rounded
 * fill that is tinted with the accent for the user's messages.
 */
#include "ui/workspaces/chat_message_row.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

#include "model/values.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"
#include "ui/kit/time_text.h"
#include "ui/workspaces/chat_page.h"

namespace {
// Used both as the bubble layout's margins and in sizeHint's width sum, so the two stay in step.
constexpr int kBubblePadding = 10;
// Minimum width of the spacer on the side away from the bubble, which keeps a message from
// reaching across the row.
constexpr int kOppositeEdgeGap = 80;
} // namespace

// Converts the stored date to Unix milliseconds, rounds half away from zero, places it in the
// given zone and keeps only the time of day. For example, 1.2345 Unix seconds becomes 1234.5 ms,
// which rounds to 1235.
QString chatMessageTime(double date, const QTimeZone &zone) {
  const QTime time = QDateTime::fromMSecsSinceEpoch(
                         roundHalfAwayToInt64(unixSecondsFromReference(date) * 1000.0), zone)
                         .time();
  return shortTimeText(time);
}

ChatBubble::ChatBubble(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("chat.bubble"));
  // Caps the width so that long text wraps inside 680 rather than widening the row.
  setMaximumWidth(maximumBubbleWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Only stores the pointers. The constructor of ChatMessageRow passes the bubble's own child
// widgets here, and sizeHint falls back to QFrame's hint until both are set.
void ChatBubble::setParts(QWidget *header, QLabel *text) {
  header_ = header;
  text_ = text;
}

// Returning early when the value is unchanged avoids a repaint on every sync.
void ChatBubble::setFromUser(bool fromUser) {
  if (fromUser_ == fromUser) return;
  fromUser_ = fromUser;
  update();
}

// The width is the wider of the header hint and each '\n'-separated line's advance plus 2, plus
// padding on both sides, clamped to the maximum. For example, a header of 120 and a longest line
// of 300 give 302 + 20 = 322, while a line of 700 gives 722, which is clamped to 680. A long
// paragraph without newlines is measured as one line, so it hits the clamp and wraps.
QSize ChatBubble::sizeHint() const {
  if (!header_ || !text_) return QFrame::sizeHint();
  int widest = header_->sizeHint().width();
  const QFontMetrics metrics(text_->font());
  for (const QString &line : text_->text().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
  const int width = std::min(maximumBubbleWidth, widest + 2 * kBubblePadding);
  // When the layout reports height-for-width, the height follows the chosen width, so wrapped text
  // gets room for all of its lines.
  const int height = hasHeightForWidth() ? heightForWidth(width) : QFrame::sizeHint().height();
  return {width, height};
}

void ChatBubble::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel stroke on pixel centres inside the widget, so it is not
  // clipped at the edges.
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(bounds, 8, 8);
  QColor fill = TarnTheme::controlBackground();
  QColor stroke = TarnTheme::accentSoft();
  // User bubbles use the accent at 16% opacity for the fill and 35% for the outline. Answers keep
  // the control background with the soft accent outline.
  if (fromUser_) {
    fill = TarnTheme::accent();
    fill.setAlphaF(0.16f);
    stroke = TarnTheme::accent();
    stroke.setAlphaF(0.35f);
  }
  painter.fillPath(shape, fill);
  painter.setPen(QPen(stroke, 1));
  painter.drawPath(shape);
}

ChatMessageRow::ChatMessageRow(QWidget *parent)
    : QWidget(parent), row_(new QHBoxLayout(this)),
      leading_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      trailing_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      bubble_(new ChatBubble(this)) {
  setObjectName(QStringLiteral("chat.message"));
  row_->setContentsMargins(0, 0, 0, 0);
  row_->addSpacerItem(leading_);
  // Top alignment keeps the bubble at its hinted height instead of stretching it to the row's
  // height.
  row_->addWidget(bubble_, 0, Qt::AlignTop);
  row_->addSpacerItem(trailing_);

  auto *stack = new QVBoxLayout(bubble_);
  stack->setContentsMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding);
  stack->setSpacing(4);
  auto *header = new QWidget(bubble_);
  auto *headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(6);
  symbol_ = new QLabel(header);
  symbol_->setObjectName(QStringLiteral("chat.message.symbol"));
  role_ = new QLabel(header);
  role_->setObjectName(QStringLiteral("chat.message.role"));
  role_->setTextFormat(Qt::PlainText);
  QFont roleFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  roleFont.setWeight(QFont::DemiBold);
  role_->setFont(roleFont);
  time_ = new QLabel(header);
  time_->setObjectName(QStringLiteral("chat.message.time"));
  time_->setTextFormat(Qt::PlainText);
  time_->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption2));
  setForeground(time_, SystemStyle::secondary());
  headerRow->addWidget(symbol_);
  headerRow->addWidget(role_);
  headerRow->addWidget(time_);
  headerRow->addStretch(1);
  stack->addWidget(header);

  text_ = wrappingLabel({}, SystemStyle::TextStyle::Body, false, bubble_);
  text_->setObjectName(QStringLiteral("chat.message.text"));
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Selecting text must not pull keyboard focus (and the scroll position)
  // away from the question field.
  text_->setFocusPolicy(Qt::ClickFocus);
  stack->addWidget(text_);
  // Must follow building the header and text, because sizeHint measures exactly these two widgets.
  bubble_->setParts(header, text_);
}

void ChatMessageRow::setMessage(const AIChatMessage &message, const QTimeZone &zone) {
  const bool fromUser = isUserChatRole(message.role);
  // The property is null on the first call, so the spacers and the symbol are set up even when
  // fromUser matches the bubble's default of false.
  if (property("fromUser").isNull() || bubble_->fromUser() != fromUser) {
    setProperty("fromUser", fromUser);
    bubble_->setFromUser(fromUser);
    // The spacer on the side away from the bubble expands with an 80 minimum, and the other spacer
    // collapses to a fixed 0. A user message therefore expands the leading spacer and pushes the
    // bubble to the trailing edge.
    const auto expanding = [](QSpacerItem *spacer, bool on) {
      spacer->changeSize(on ? kOppositeEdgeGap : 0, 0,
                         on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    };
    expanding(leading_, fromUser);
    expanding(trailing_, !fromUser);
    // changeSize does not notify the layout, so the layout is invalidated to recompute spacer
    // sizes.
    row_->invalidate();
    setLabelSymbol(symbol_,
                   fromUser ? QStringLiteral("person.crop.circle") : QStringLiteral("sparkle"), 14,
                   fromUser ? TarnTheme::accent() : SystemStyle::secondary());
  }
  setLabelText(role_, oneLineText(message.role));
  setLabelText(time_, chatMessageTime(message.date, zone));
  // Keeps the old text so updateGeometry runs only when the text actually changed, because
  // sizeHint depends on its line widths.
  const QString shown = text_->text();
  setLabelText(text_, message.text);
  if (text_->text() != shown) bubble_->updateGeometry();
}
