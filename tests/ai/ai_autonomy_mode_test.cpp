/*
 * Checks that the autonomy modes are listed in the order apprentice, trusted, autopilot, and that
 * each mode's stored text and title agree. It also checks that reading stored text is exact: any
 * change of case, any spaces around the text, empty text or an unknown word gives no mode.
 */
#include "ai/ai_autonomy_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(AIAutonomyMode, StoredTextsRoundTripAndOthersGiveNothing) {
  const struct {
    AIAutonomyMode mode;
    const char *raw;
    const char *title;
  } cases[] = {{AIAutonomyMode::apprentice, "apprentice", "Apprentice"},
               {AIAutonomyMode::trusted, "trusted", "Trusted"},
               {AIAutonomyMode::autopilot, "autopilot", "Autopilot"}};
  // The size check makes sure the loop covers the whole list, so a mode added without a case fails
  // here.
  ASSERT_EQ(allAIAutonomyModes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(allAIAutonomyModes[i], cases[i].mode);
    EXPECT_EQ(rawValue(cases[i].mode), cases[i].raw);
    EXPECT_EQ(title(cases[i].mode), cases[i].title);
    EXPECT_EQ(aiAutonomyModeFromRawValue(cases[i].raw), cases[i].mode);
  }
  for (const char *text : {"Trusted", "TRUSTED", " trusted", "trusted ", "", "manual"})
    EXPECT_EQ(aiAutonomyModeFromRawValue(text), std::nullopt) << text;
}

} // namespace
