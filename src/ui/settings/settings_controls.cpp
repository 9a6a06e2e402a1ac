/*
 * Implements the settings card and three store-bound controls: a checkbox, a one-line field and a
 * stepped slider row. Each control takes a read lambda and a change lambda. A user action calls
 * the change lambda, then re-reads the store and shows what it holds, so the store decides the
 * final value. sync() re-reads without a user action and writes into the widget only when the
 * stored value differs from what was last shown, under a QSignalBlocker so the write never loops
 * back into the store.
 */
#include "ui/settings/settings_controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/values.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/theme.h"

// SettingsSection

SettingsSection::SettingsSection(const QString &title, const QString &name, QWidget *parent)
    : QFrame(parent), title_(new QLabel(title, this)), stack_(new QVBoxLayout(this)) {
  setObjectName(name);
  stack_->setContentsMargins(14, 14, 14, 14);
  stack_->setSpacing(10);
  title_->setObjectName(QStringLiteral("settings.section-title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  stack_->addWidget(title_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void SettingsSection::addItem(QWidget *item) {
  item->setParent(this);
  // A toggle is as wide as its title, so only the title and box take clicks.
  if (qobject_cast<QAbstractButton *>(item))
    stack_->addWidget(item, 0, Qt::AlignLeft);
  else
    stack_->addWidget(item);
}

void SettingsSection::addRow(QLayout *row) {
  stack_->addLayout(row);
}

void SettingsSection::paintEvent(QPaintEvent *) {
  paintOutlinedPanel(this);
}

QLabel *settingsCaption(const QString &text, const QString &name, QWidget *parent) {
  QLabel *label = wrappingLabel(text, SystemStyle::TextStyle::Caption, true, parent);
  label->setObjectName(name);
  return label;
}

// BoundToggle

BoundToggle::BoundToggle(const QString &title, const QString &name, std::function<bool()> read,
                         std::function<void(bool)> changed, QWidget *parent)
    : QCheckBox(title, parent), read_(std::move(read)) {
  setObjectName(name);
  // `clicked` comes only from the user, never from a sync.
  connect(this, &QCheckBox::clicked, this, [this, changed = std::move(changed)](bool on) {
    // After the change lambda runs, sync() re-reads the store, so a refused switch is unticked at
    // once.
    changed(on);
    sync();
  });
  sync();
}

void BoundToggle::sync() {
  const bool stored = read_();
  // Comparing first skips a needless setChecked; the blocker keeps toggled and stateChanged from
  // reaching other listeners for a store-driven change.
  if (isChecked() == stored) return;
  const QSignalBlocker blocker(this);
  setChecked(stored);
}

// BoundField

BoundField::BoundField(const QString &placeholder, const QString &name,
                       std::function<QString()> read, std::function<void(const QString &)> edited,
                       QWidget *parent)
    : QLineEdit(parent), read_(std::move(read)) {
  setObjectName(name);
  setPlaceholderText(placeholder);
  setClearButtonEnabled(false);
  // `textEdited` comes only from typing and pasting, never from setText.
  connect(this, &QLineEdit::textEdited, this,
          [this, edited = std::move(edited)](const QString &text) {
            edited(text);
            // show() records the stored text and replaces the typed text only if the store kept
            // something else: typing "alice " with the cursor at 6, and a store that trims it to
            // "alice", leaves "alice" with the cursor at 5.
            show(read_());
          });
  show(read_());
}

void BoundField::sync() {
  const QString stored = read_();
  // This compares with the last stored text, not the field's text, so a sync with nothing new
  // never touches what is on screen.
  if (stored == lastStored_) return;
  show(stored);
}

void BoundField::show(const QString &stored) {
  lastStored_ = stored;
  if (text() == stored) return;
  const QSignalBlocker blocker(this);
  const int cursor = cursorPosition();
  setText(stored);
  setCursorPosition(std::min(cursor, static_cast<int>(stored.size())));
}

// StepSlider

StepSlider::StepSlider(const QString &label, const QString &name, Range range, int textWidth,
                       std::function<double()> read, std::function<void(double)> changed,
                       std::function<QString(double)> text, QWidget *parent)
    : QWidget(parent), range_(range), slider_(new QSlider(Qt::Horizontal, this)),
      value_(new QLabel(this)), read_(std::move(read)), text_(std::move(text)) {
  setObjectName(name + QStringLiteral("-row"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto *title = new QLabel(label, this);
  title->setTextFormat(Qt::PlainText);
  row->addWidget(title);

  slider_->setObjectName(name);
  slider_->setAccessibleName(label);
  // The slider works in whole positions from 0 to the last one; positionOf(maximum) gives that
  // last one, for example 3 for 0.5 to 2.0 in steps of 0.5.
  slider_->setRange(0, positionOf(range_.maximum));
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  row->addWidget(slider_, 1);

  value_->setObjectName(name + QStringLiteral("-value"));
  value_->setTextFormat(Qt::PlainText);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The body size; the UI families draw their digits tabular.
  value_->setFont(SystemStyle::font(SystemStyle::TextStyle::Body));
  // Wide enough for the texts of both ends, so the row never jumps.
  const QFontMetrics metrics(value_->font());
  const int widest = std::max(metrics.horizontalAdvance(text_(range_.minimum)),
                              metrics.horizontalAdvance(text_(range_.maximum)));
  value_->setFixedWidth(std::max(textWidth, widest + 4));
  row->addWidget(value_);

  connect(slider_, &QSlider::valueChanged, this,
          [this, changed = std::move(changed)](int position) {
            changed(valueAt(position));
            // While the knob is dragged with Qt's default tracking, this runs for each position
            // passed; re-reading the store lets show() move the knob back if the store refused or
            // limited the value.
            show(read_());
          });
  // A store change that came while the knob was held shows on release.
  connect(slider_, &QSlider::sliderReleased, this, &StepSlider::sync);
  show(read_());
}

double StepSlider::valueAt(int position) const {
  // The cap matters when the span is not a multiple of the step: for 0 to 10 in steps of 4, the
  // last position rounds up to 3, which would be 12 and is held at 10.
  return std::min(range_.maximum, range_.minimum + position * range_.step);
}

int StepSlider::positionOf(double value) const {
  const int last =
      clampToInt(roundHalfAwayToInt64((range_.maximum - range_.minimum) / range_.step));
  if (std::isnan(value)) return 0;
  // Rounds half away from zero, then keeps the result within the positions: 1.3 in 0.5 to 2.0 by
  // 0.5 gives 1.6, which becomes position 2; values below the minimum land on 0.
  return std::clamp(clampToInt(roundHalfAwayToInt64((value - range_.minimum) / range_.step)), 0,
                    last);
}

void StepSlider::sync() {
  const double stored = read_();
  // The store is read but ignored while the knob is held; the sliderReleased connection calls
  // sync() again on release.
  if (slider_->isSliderDown()) return;
  // NaN never equals itself, so two NaNs count as the same value; otherwise every sync would
  // redraw.
  if (lastStored_ &&
      (doubleEquals(*lastStored_, stored) || (std::isnan(*lastStored_) && std::isnan(stored))))
    return;
  show(stored);
}

void StepSlider::show(double stored) {
  lastStored_ = stored;
  setLabelText(value_, text_(stored));
  const int position = positionOf(stored);
  if (slider_->value() == position) return;
  // Blocking keeps valueChanged from sending the new position back to the store.
  const QSignalBlocker blocker(slider_);
  slider_->setValue(position);
}
