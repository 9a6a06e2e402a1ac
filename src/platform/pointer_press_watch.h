#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <cstdint>

// Tells of every press of a pointer button anywhere on the display, in
// another program's window too, without grabbing the pointer: a window that
// must close on a press outside it, as a popup does, but that the window
// manager may never have activated learns of presses no event of its own
// brings. On X11 these are XInput 2 raw button presses, selected on the root
// window while the watch runs; elsewhere (other platforms, a display without
// XInput 2) `start` says it cannot watch.
class PointerPressWatch : public QObject, private QAbstractNativeEventFilter {
  Q_OBJECT
public:
  explicit PointerPressWatch(QObject *parent = nullptr);
  ~PointerPressWatch() override;

  // Whether presses are now watched.
  bool start();
  void stop();
  bool watching() const { return watching_; }

signals:
  // Where the pointer was, in global coordinates, when a button went down.
  void pressed(QPoint global);

private:
  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
  void select(bool presses);

  bool watching_ = false;
  std::uint8_t opcode_ = 0;
};
