#pragma once

// A sheet of the main window: a window-modal panel shown exactly while a
// store flag is true. Closing it by any means runs its closing operation
// once; when the store lowers the flag itself, or the application closes
// its windows on the way out, the sheet just goes.

#include <QDialog>
#include <functional>

class QVBoxLayout;
class SystemMonitor;
class UpdateCheck;

class SheetHost : public QDialog {
  Q_OBJECT
public:
  struct Binding {
    std::function<bool(const SystemMonitor &)> presented;
    std::function<void(SystemMonitor &)> closed;
  };

  // `build`, when given, fills the sheet the first time it opens: most
  // starts never show a sheet, and its controls cost time and memory.
  SheetHost(SystemMonitor &monitor, Binding binding, QWidget *window,
            std::function<void(SheetHost &)> build = {});

  // Replaces the sheet's content; the host owns it from then on.
  void setContent(QWidget *content);
  // Null until the sheet is first opened (or given content).
  QWidget *content() const { return content_; }

  // Opens or withdraws the sheet to match the store; opens only while its
  // window is shown.
  void sync();

  void done(int result) override;

  // The sheet is `height` high where its window's screen holds that, and as
  // high as the screen's free area holds on a lower one: its content scrolls.
  void setPreferredHeight(int height);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void keepReturnForTheDefaultButton();
  void fitHeightToScreen();

  SystemMonitor &monitor_;
  Binding binding_;
  std::function<void(SheetHost &)> build_;
  QVBoxLayout *stack_;
  QWidget *content_ = nullptr;
  bool withdrawing_ = false;
  bool closing_ = false;
  bool quitting_ = false;
  int preferredHeight_ = 0;
};

// The settings sheet (760 wide, 680 high where the screen holds that): open
// while showSettings is true; closing
// writes false. Its update button asks `updates`. Both sheets build their
// views when first opened.
SheetHost *makeSettingsSheet(SystemMonitor &monitor, UpdateCheck &updates, QWidget *window);
// The first-run wizard (720 wide): open while showSetupWizard is true; every
// closing completes the first run.
SheetHost *makeSetupWizardSheet(SystemMonitor &monitor, QWidget *window);
