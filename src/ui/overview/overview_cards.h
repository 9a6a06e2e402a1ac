#pragma once

// The Overview's cards beside and below the timeline: Top App Memory,
// Recommendations, Recent Activity and the six session insight cards. Each is
// built once with every row it can show; sync restates it from the store in
// place and touches only the widgets whose content changed.

#include <QList>
#include <QWidget>
#include <array>

#include "ui/kit/card_frame.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class SectionTitle;
class SummaryCard;
class SystemMonitor;
struct SystemSnapshot;

// A capsule track with a gradient fill of the given fraction.
class AppMemoryBar : public QWidget {
  Q_OBJECT
public:
  explicit AppMemoryBar(QWidget *parent = nullptr);
  void setFraction(double fraction);
  double fraction() const { return fraction_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double fraction_ = 0;
};

class TopAppMemoryCard : public CardFrame {
  Q_OBJECT
public:
  explicit TopAppMemoryCard(QWidget *parent = nullptr);
  void sync(const SystemSnapshot &snapshot);

private:
  struct Row {
    QWidget *widget;
    QLabel *name;
    AppMemoryBar *bar;
    QLabel *size;
  };
  QLabel *subtitle_;
  QStackedWidget *chart_;
  QWidget *sampling_;
  QWidget *rowsPage_;
  std::array<Row, 6> rows_{};
};

class RecommendationsCard : public CardFrame {
  Q_OBJECT
public:
  RecommendationsCard(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync(const SystemSnapshot &snapshot);

private:
  SystemMonitor &monitor_;
  SectionTitle *title_;
  QLabel *detail_;
  QPushButton *openOptimize_;
  QPushButton *analyze_;
  QPushButton *remoteAlerts_;
};

class RecentActivityCard : public CardFrame {
  Q_OBJECT
public:
  RecentActivityCard(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

private:
  SystemMonitor &monitor_;
  QLabel *text_;
};

class SessionInsightsSection : public QWidget {
  Q_OBJECT
public:
  SessionInsightsSection(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync(const SystemSnapshot &snapshot);
  SummaryCard *card(int index) const { return cards_[static_cast<std::size_t>(index)]; }

private:
  SystemMonitor &monitor_;
  std::array<SummaryCard *, 6> cards_{};
};
