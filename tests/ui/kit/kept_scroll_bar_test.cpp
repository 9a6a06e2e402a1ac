#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "ui/kit/kept_scroll_bar.h"

namespace {

QImage shot(QScrollBar &bar) {
  QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

void setUp(QScrollBar &bar, int value) {
  bar.resize(16, 600);
  bar.setRange(0, 900);
  bar.setPageStep(600);
  bar.setValue(value);
}

// The kept picture shows what the plain scroll bar shows, is drawn again when
// the bar changes and is only copied when nothing did.
TEST(KeptScrollBar, LooksLikeThePlainBarAndRedrawsOnlyOnChange) {
  KeptScrollBar kept(Qt::Vertical);
  QScrollBar plain(Qt::Vertical);
  for (int value : {0, 450, 900}) {
    SCOPED_TRACE(value);
    setUp(kept, value);
    setUp(plain, value);
    EXPECT_EQ(shot(kept), shot(plain));
  }
  const int draws = kept.drawCount();
  shot(kept);
  shot(kept);
  EXPECT_EQ(kept.drawCount(), draws) << "nothing changed";

  kept.setRange(0, 300);
  plain.setRange(0, 300);
  EXPECT_EQ(shot(kept), shot(plain));
  EXPECT_EQ(kept.drawCount(), draws + 1);

  kept.setEnabled(false);
  plain.setEnabled(false);
  EXPECT_EQ(shot(kept), shot(plain));
  kept.resize(16, 200);
  plain.resize(16, 200);
  EXPECT_EQ(shot(kept), shot(plain));
  EXPECT_EQ(kept.drawCount(), draws + 3);
}

} // namespace
