#pragma once

// The pieces every tab of the settings sheet is built from: the section card
// and controls that show a store value and hand each user change to the store.
// A control keeps no value of its own: after it calls the store it shows what
// the store holds, so a refused, trimmed or limited change springs back at
// once. A refresh never writes into a field or slider the user is working
// with: a stored value is put back only when it really changed.

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A settings card: the title in the headline font, then its items, 10 apart,
// padded 14 on a rounded text-background fill with an accentSoft outline.
class SettingsSection : public QFrame {
  Q_OBJECT
public:
  SettingsSection(const QString &title, const QString &name, QWidget *parent = nullptr);
  void addItem(QWidget *item);
  void addRow(QLayout *row);
  QLabel *title() const { return title_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *title_;
  QVBoxLayout *stack_;
};

// A plain caption in the secondary colour that wraps.
QLabel *settingsCaption(const QString &text, const QString &name, QWidget *parent);

// A toggle: user clicks go to `changed`, then the toggle shows the store.
class BoundToggle : public QCheckBox {
  Q_OBJECT
public:
  BoundToggle(const QString &title, const QString &name, std::function<bool()> read,
              std::function<void(bool)> changed, QWidget *parent = nullptr);
  void sync();

private:
  std::function<bool()> read_;
};

// A one-line field: each edit goes to `edited`, then the field shows the
// store's text. A store change made elsewhere replaces the text; a sync with
// nothing new leaves the typed text and the cursor alone.
class BoundField : public QLineEdit {
  Q_OBJECT
public:
  BoundField(const QString &placeholder, const QString &name, std::function<QString()> read,
             std::function<void(const QString &)> edited, QWidget *parent = nullptr);
  void sync();

private:
  void show(const QString &stored);
  std::function<QString()> read_;
  QString lastStored_;
};

// A slider row: its label, a slider over `minimum`…`maximum` in steps of
// `step`, and the value text (at least `textWidth` wide, trailing-aligned). Each new position goes
// to `changed` at once; a sync moves the knob only when the stored value changed and the user is
// not dragging it.
class StepSlider : public QWidget {
  Q_OBJECT
public:
  struct Range {
    double minimum;
    double maximum;
    double step;
  };
  StepSlider(const QString &label, const QString &name, Range range, int textWidth,
             std::function<double()> read, std::function<void(double)> changed,
             std::function<QString(double)> text, QWidget *parent = nullptr);
  void sync();
  QSlider *slider() const { return slider_; }
  QLabel *valueText() const { return value_; }
  // The value a knob position stands for, and the position nearest a value
  // (ends for values outside the range or not finite).
  double valueAt(int position) const;
  int positionOf(double value) const;

private:
  void show(double stored);
  Range range_;
  QSlider *slider_;
  QLabel *value_;
  std::function<double()> read_;
  std::function<QString(double)> text_;
  std::optional<double> lastStored_;
};
