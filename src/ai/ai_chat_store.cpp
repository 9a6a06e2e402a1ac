/*
 * Keeps the chat history and the advisor's yes/no switches in the preferences. Loading trims the
 * list to aiChatMessagesCapacity and bounds each message, writing back only if a text was
 * shortened. A missing or undecodable entry gives an unsaved greeting instead. Saving trims the
 * same way and writes only when encoding succeeds.
 */
#include "ai/ai_text_bounds.h"
#include "model/stored_json.h"
#include "monitor/system_monitor.h"

void SystemMonitor::loadAIChatMessages() {
  const QVariant stored = services_.preferences->value(aiChatMessagesKey());
  std::optional<QList<AIChatMessage>> messages;
  // Any stored value that is not a byte array counts as unreadable and leads to the greeting.
  if (stored.typeId() == QMetaType::QByteArray)
    messages = decodeAIChatMessages(stored.toByteArray());
  if (messages) {
    // Drops the oldest messages, the same way handleAIChatReply does.
    if (messages->size() > aiChatMessagesCapacity)
      messages->remove(0, messages->size() - aiChatMessagesCapacity);
    // An older version kept replies whole: shorten them once and save, so
    // the settings file shrinks back too.
    bool shortened = false;
    for (AIChatMessage &message : *messages) {
      QString kept = boundedAIText(message.text);
      // An unchanged size means boundedAIText returned the text as it was.
      if (kept.size() == message.text.size()) continue;
      message.text = std::move(kept);
      shortened = true;
    }
    assignAiChatMessages(*messages);
    if (shortened) saveAIChatMessages();
    return;
  }
  // A fresh or unreadable conversation opens with a greeting that is not
  // saved until the user asks something.
  assignAiChatMessages({AIChatMessage(
      newUuid(), QStringLiteral("Tarnwick"),
      QStringLiteral("Ask me what is slowing this Mac down, how to relieve memory pressure, or "
                     "which action is safest to review first."),
      services_.clock->now())});
}

void SystemMonitor::saveAIChatMessages() {
  QList<AIChatMessage> kept = aiChatMessages();
  if (kept.size() > aiChatMessagesCapacity) kept.remove(0, kept.size() - aiChatMessagesCapacity);
  // If encoding fails, nothing is written and the previously saved history stays.
  if (const std::optional<QByteArray> data = encodeAIChatMessages(kept))
    services_.preferences->setValue(aiChatMessagesKey(), *data);
}

// Calls the given assign member, then writes the same value under the key, so the setting and the
// stored value agree.
void SystemMonitor::setPersistedBool(bool value, void (SystemMonitor::*assign)(const bool &),
                                     const QString &key) {
  (this->*assign)(value);
  services_.preferences->setValue(key, value);
}

void SystemMonitor::setAIRedactProcessDetails(bool enabled) {
  setPersistedBool(enabled, &SystemMonitor::assignAiRedactProcessDetails,
                   aiRedactProcessDetailsKey());
}

void SystemMonitor::setAIRequirePreview(bool enabled) {
  setPersistedBool(enabled, &SystemMonitor::assignAiRequirePreview, aiRequirePreviewKey());
}
