/*
 * Text past aiKeptTextLimit code units is cut to that many grapheme clusters, and a note saying so
 * is added.
 */
#include "ai/ai_text_bounds.h"

#include "ai/openai_client.h"

QString boundedAIText(const QString &text) {
  if (text.size() <= aiKeptTextLimit) return text;
  const QString kept = OpenAIClient::firstCharacters(text, aiKeptTextLimit);
  if (kept.size() == text.size()) return text;
  return kept + QStringLiteral("\n\n(Shortened to its first %1 characters.)").arg(aiKeptTextLimit);
}
