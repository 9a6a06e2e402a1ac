#pragma once

// The settings sheet's content: the header with Done, the tab picker bound
// to the store's settingsTab, and a scroll area with the cards of the chosen
// tab. It keeps no state of its own.

#include <QMap>
#include <QWidget>
#include <functional>

class QPushButton;
class QScrollArea;
class SegmentedPicker;
class SettingsTab;
class SystemMonitor;
class UpdateCheck;

class SettingsView : public QWidget {
  Q_OBJECT
public:
  // `dismiss` closes the sheet; `updates` is the application's update checker,
  // which outlives the view.
  SettingsView(SystemMonitor &monitor, std::function<void()> dismiss, UpdateCheck &updates,
               QWidget *parent = nullptr);
  ~SettingsView() override;

  // The tags stored in settingsTab, in picker order, and their titles.
  struct Tab {
    QString title;
    QString tag;
  };
  static const QList<Tab> &tabs();

  void sync();
  // The tab showing for the store's current value, or null for a value that
  // names none.
  SettingsTab *shownTab() const;
  QScrollArea *scrollArea() const { return scroll_; }

private:
  SystemMonitor &monitor_;
  SegmentedPicker *picker_;
  QScrollArea *scroll_;
  QMap<QString, SettingsTab *> tabsByTag_;
};
