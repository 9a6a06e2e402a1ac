#pragma once

// The row that heads a panel: the symbol in the badge gradient in a 20-point
// column, the title in the headline style, flexible space, then any controls
// the panel adds.

#include <QWidget>

class QHBoxLayout;
class QLabel;

class SectionTitle : public QWidget {
  Q_OBJECT
public:
  SectionTitle(const QString &title, const QString &systemImage, QWidget *parent = nullptr);

  // Places a control after the flexible space, at the trailing edge.
  void addControl(QWidget *control);
  void setTitle(const QString &title);
  void setSystemImage(const QString &systemImage);

private:
  QHBoxLayout *row_;
  QLabel *symbol_;
  QLabel *title_;
};
