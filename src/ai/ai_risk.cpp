/*
 * Compares the trimmed risk text with "low", ignoring case; " LOW " passes.
 */
#include "ai/ai_risk.h"

bool isLowRisk(const QString &risk) {
  return risk.trimmed().compare(QLatin1String("low"), Qt::CaseInsensitive) == 0;
}
