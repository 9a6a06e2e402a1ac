/*
 * Pins the theme's fixed colours, the soft accent derived from the accent, and the stops and
 * geometry of its two gradients.
 */
#include <gtest/gtest.h>

#include "ui/kit/theme.h"

namespace {

TEST(Theme, FixedColoursAndTheirDerivatives) {
  EXPECT_EQ(TarnTheme::tint(), TarnTheme::accent());
  QColor soft = TarnTheme::accent();
  soft.setAlphaF(0.2f);
  EXPECT_EQ(TarnTheme::accentSoft(), soft);
  // Compared through rgba(), so the float components need only round to the same 8-bit channels.
  EXPECT_EQ(TarnTheme::accent().rgba(), QColor::fromRgbF(0.0f, 0.64f, 0.96f).rgba());
  EXPECT_EQ(TarnTheme::ink().rgba(), QColor::fromRgbF(0.025f, 0.075f, 0.17f).rgba());
}

TEST(Theme, GradientsRunCornerToCornerThroughThreeEvenStops) {
  const QLinearGradient &badge = TarnTheme::badgeGradient();
  // ObjectBoundingMode with stops at (0,0) and (1,1) runs the badge gradient from the top-left to
  // the bottom-right corner of whatever it fills.
  EXPECT_EQ(badge.coordinateMode(), QGradient::ObjectBoundingMode);
  EXPECT_EQ(badge.start(), QPointF(0, 0));
  EXPECT_EQ(badge.finalStop(), QPointF(1, 1));
  const QGradientStops stops = badge.stops();
  ASSERT_EQ(stops.size(), 3);
  EXPECT_EQ(stops[0], QGradientStop(0.0, TarnTheme::accent()));
  EXPECT_EQ(stops[1], QGradientStop(0.5, TarnTheme::cyan()));
  EXPECT_EQ(stops[2], QGradientStop(1.0, TarnTheme::mint()));

  const QGradientStops background = TarnTheme::backgroundGradient().stops();
  ASSERT_EQ(background.size(), 3);
  EXPECT_NEAR(background[0].second.alphaF(), 0.1, 0.01);
  EXPECT_NEAR(background[1].second.alphaF(), 0.035, 0.01);
  EXPECT_EQ(background[2].second.alpha(), 0);
}

} // namespace
