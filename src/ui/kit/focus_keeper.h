#pragma once

// Keeps the keyboard focus where the user left it when the control they used
// turns itself off (Reset Trust History once the history is gone, an analyze
// button while its work runs). Qt hands the focus of a disabled widget to the
// next control in the chain, which may lie far down the page: the page
// scrolls there, and the next Space acts on a control the user never chose.
// Instead the page stays where it was, the focus waits on the control's
// parent, and it goes back to the control once that is enabled again, unless
// the user has moved it on meanwhile.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

class FocusKeeper : public QObject {
  Q_OBJECT
public:
  // Watches every widget of the application; a second call does nothing.
  static void install();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit FocusKeeper(QObject *parent);
  void leftWhileDisabled(QWidget *control);
  void disabled(QWidget *control);
  void enabled(QWidget *control);

  struct ScrollPosition {
    QPointer<QAbstractScrollArea> area;
    int horizontal = 0;
    int vertical = 0;
  };

  // The control that just lost the focus because it was disabled, and where
  // its scroll areas stood before the focus moved on.
  QPointer<QWidget> leaving_;
  QList<ScrollPosition> positions_;
  // The control waiting for its focus, and the parent holding it meanwhile.
  QPointer<QWidget> waiting_;
  QPointer<QWidget> holder_;
};
