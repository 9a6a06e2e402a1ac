#pragma once

// A plain-text label whose text changes with every sample. A QLabel lays its
// text out from the characters up each time a layout asks for one of its
// sizes (three to five times for a word-wrapping label) and once more when it
// paints. This label shapes the text once per change into one kept
// QTextLayout and only breaks that into lines at each width it is asked about,
// answering with exactly the sizes a QLabel set up the same way gives and
// painting the same pixels.
//
// It stays a QLabel in every other respect: whatever the kept layout cannot
// reproduce exactly (rich text, selectable text, mnemonics, tabs, right-to-left
// text, a frame, justified text, underlined fonts, a style sheet, the look of
// a disabled label) is left to QLabel's own code.

#include <QFont>
#include <QLabel>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "ui/kit/card_underlay.h"

class QTextLayout;

class LiveTextLabel : public QLabel {
  Q_OBJECT
public:
  explicit LiveTextLabel(QWidget *parent = nullptr);
  ~LiveTextLabel() override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

  // How many times the label has shaped a text into its kept layout; a test
  // reads it to see a change costs one shaping whatever is asked after it.
  int shapings() const { return shapings_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // The lines of the kept layout broken at one line width: their widest
  // natural width and their height, placed as QPainter::drawText places them.
  struct Lines {
    qreal width = 0;
    qreal height = 0;
  };
  struct Measure {
    qreal lineWidth = -1;
    QSize size;
  };

  bool keptLayoutFits() const;
  bool paintsLikeAPlainLabel() const;
  QTextLayout &layout() const;
  Lines breakLines(qreal lineWidth, qreal stopAtHeight) const;
  QSize measure(int width) const;
  QSize sizeForWidth(int width) const;

  mutable std::unique_ptr<QTextLayout> layout_;
  mutable QString text_;
  mutable QFont font_;
  mutable bool textFits_ = false;
  mutable bool richIfAuto_ = false;
  mutable qreal leading_ = 0;
  // What the layout's lines were last broken for, so a repaint at the same
  // width reuses them.
  mutable qreal brokenAt_ = -1;
  mutable qreal stoppedAt_ = -1;
  mutable Lines broken_;
  // The text's lines with no width to break them at.
  mutable std::optional<Lines> unbroken_;
  mutable qreal overhang_ = 0;
  mutable std::array<Measure, 6> measures_{};
  mutable std::size_t nextMeasure_ = 0;
  mutable int shapings_ = 0;
  // On a card the label paints the card under itself and is opaque: a new
  // text repaints the label alone.
  CardUnderlay underlay_;
};
