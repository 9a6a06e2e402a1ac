#pragma once

// The overview's first row: CPU, memory-pressure and free-memory gauges side
// by side, with the pass's pressure sentence under them. One instance lives
// for the page's life and follows each snapshot in place.

#include <QWidget>
#include <array>

class GaugeCard;
class QLabel;
struct SystemSnapshot;

class GaugesSection : public QWidget {
  Q_OBJECT
public:
  explicit GaugesSection(QWidget *parent = nullptr);

  void setSnapshot(const SystemSnapshot &snapshot);

  GaugeCard *card(int index) const { return cards_.at(static_cast<std::size_t>(index)); }

private:
  std::array<GaugeCard *, 3> cards_{};
  QLabel *pressureText_;
};
