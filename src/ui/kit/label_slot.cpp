#include "ui/kit/label_slot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>

#include "ui/kit/shown_text.h"

namespace {

const char *const kNamedOnOneLine = "accessibleNameOnOneLine";

// A screen reader takes a label's text as its name, and reads a name as one
// line: a text of several lines (an AI reply, a chat message) is named with
// each run of line breaks read as a blank. A label of one line keeps the
// name Qt gives it, its text.
void nameOnOneLine(QLabel *label, const QString &shown) {
  static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
  if (shown.contains(breaks)) {
    label->setAccessibleName(QString(shown).replace(breaks, QStringLiteral(" ")).trimmed());
    label->setProperty(kNamedOnOneLine, true);
  } else if (label->property(kNamedOnOneLine).toBool()) {
    label->setAccessibleName(QString());
    label->setProperty(kNamedOnOneLine, false);
  }
}

} // namespace

void setLabelText(QLabel *label, const QString &text) {
  if (label->textFormat() != Qt::PlainText) label->setTextFormat(Qt::PlainText);
  const QString shown =
      text.size() > ShownText::blockLimit ? boundedText(text, ShownText::blockLimit) : text;
  if (label->text() == shown) return;
  label->setText(shown);
  nameOnOneLine(label, shown);
}

LabelSlot::LabelSlot(QLabel *label, QWidget *parent) : QWidget(parent), label_(label) {
  setObjectName(label->objectName() + QStringLiteral(".slot"));
  label_->setParent(this);
  label_->installEventFilter(this);
  if (label_->isHidden() && label_->testAttribute(Qt::WA_WState_ExplicitShowHide)) hide();
  copyLimits();
}

LabelSlot *inLabelSlot(QLabel *label) {
  return new LabelSlot(label, label->parentWidget());
}

QSize LabelSlot::sizeHint() const {
  if (!told_.hint) told_.hint = label_->sizeHint();
  return *told_.hint;
}

QSize LabelSlot::minimumSizeHint() const {
  if (!told_.minimum) told_.minimum = label_->minimumSizeHint();
  return *told_.minimum;
}

bool LabelSlot::hasHeightForWidth() const {
  return label_->hasHeightForWidth();
}

int LabelSlot::heightForWidth(int width) const {
  for (const auto &[told, height] : told_.heightAtWidth)
    if (told == width) return height;
  const int height = label_->heightForWidth(width);
  // A layout keeps the heights of the last three widths it asked for; the
  // oldest of more than that are forgotten there too.
  if (told_.heightAtWidth.size() >= 8) told_.heightAtWidth.erase(told_.heightAtWidth.begin());
  told_.heightAtWidth.emplace_back(width, height);
  return height;
}

namespace {

// A hint as layouts read it: held within the widget's own limits (a fixed
// width leaves nothing of the hint's width), and nothing along a direction
// whose policy is Ignored.
QSize asLayoutsReadIt(QSize hint, const QWidget &widget) {
  hint = hint.boundedTo(widget.maximumSize()).expandedTo(widget.minimumSize());
  const QSizePolicy policy = widget.sizePolicy();
  if (policy.horizontalPolicy() == QSizePolicy::Ignored) hint.setWidth(0);
  if (policy.verticalPolicy() == QSizePolicy::Ignored) hint.setHeight(0);
  return hint;
}

} // namespace

bool LabelSlot::labelDiffersFromWhatWasTold() const {
  if (label_->sizePolicy() != sizePolicy() || label_->minimumSize() != minimumSize() ||
      label_->maximumSize() != maximumSize())
    return true;
  if (told_.hint &&
      asLayoutsReadIt(*told_.hint, *this) != asLayoutsReadIt(label_->sizeHint(), *this))
    return true;
  if (told_.minimum &&
      asLayoutsReadIt(*told_.minimum, *this) != asLayoutsReadIt(label_->minimumSizeHint(), *this))
    return true;
  for (const auto &[width, height] : told_.heightAtWidth)
    if (label_->heightForWidth(width) != height) return true;
  return false;
}

void LabelSlot::copyLimits() {
  if (sizePolicy() != label_->sizePolicy()) setSizePolicy(label_->sizePolicy());
  setMinimumSize(label_->minimumSize());
  setMaximumSize(label_->maximumSize());
}

void LabelSlot::passOnChange() {
  if (!labelDiffersFromWhatWasTold()) return;
  told_ = {};
  copyLimits();
  updateGeometry();
  // Lay the window out now, before the paint the label's change already
  // asked for, so no frame shows the new text in the old room.
  QCoreApplication::sendPostedEvents(window(), QEvent::LayoutRequest);
}

bool LabelSlot::event(QEvent *event) {
  // The label asks its parent to lay out again after every change of its
  // text, font or size limits.
  if (event->type() == QEvent::LayoutRequest) {
    passOnChange();
    return true;
  }
  return QWidget::event(event);
}

bool LabelSlot::eventFilter(QObject *watched, QEvent *event) {
  if (watched == label_) {
    if (event->type() == QEvent::HideToParent)
      hide();
    else if (event->type() == QEvent::ShowToParent)
      show();
  }
  return QWidget::eventFilter(watched, event);
}

void LabelSlot::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  label_->setGeometry(rect());
}

void LabelSlot::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A label changed while its page was hidden told no one.
  passOnChange();
}
