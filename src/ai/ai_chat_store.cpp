#include "model/stored_json.h"
#include "monitor/system_monitor.h"

void SystemMonitor::loadAIChatMessages() {
  const QVariant stored = services_.preferences->value(aiChatMessagesKey());
  std::optional<QList<AIChatMessage>> messages;
  if (stored.typeId() == QMetaType::QByteArray)
    messages = decodeAIChatMessages(stored.toByteArray());
  if (messages) {
    if (messages->size() > aiChatMessagesCapacity)
      messages->remove(0, messages->size() - aiChatMessagesCapacity);
    assignAiChatMessages(*messages);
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
