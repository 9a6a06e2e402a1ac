#include "monitor/system_monitor.h"

namespace {

// The prefix with which the service issues its secret API keys.
const QString kSecretKeyPrefix = QStringLiteral("sk-");

// The key goes into an HTTP header, where a blank or control character would
// end or split it.
bool fitsInHeader(const QString &key) {
  for (const QChar ch : key)
    if (ch.isSpace() || ch.category() == QChar::Other_Control) return false;
  return true;
}

} // namespace

void SystemMonitor::probeOpenAIKey() {
  const QString insightBefore = aiInsight();
  services_.secrets->readInBackground(
      keychainService(), openAIKeyAccount(), this,
      [this, insightBefore](const std::optional<QString> &key) {
        // Only whether a key is there matters; the key itself is not kept.
        if (!key || openAIKeySaved() || aiInsight() != insightBefore) return;
        assignOpenAIKeySaved(true);
        assignAiInsight(QStringLiteral("Enhanced AI recommendations are ready."));
      });
}

std::optional<QString> SystemMonitor::readOpenAIKey() const {
  // Read afresh every time: the key is never cached in the store.
  return services_.secrets->read(keychainService(), openAIKeyAccount());
}

void SystemMonitor::saveOpenAIKey() {
  const QString key = openAIKeyInput().trimmed();
  if (!key.startsWith(kSecretKeyPrefix) || !fitsInHeader(key)) {
    assignAiInsight(QStringLiteral("That does not look like an OpenAI API key."));
    return;
  }
  // Saving replaces the item in one step, so a failed save leaves the earlier
  // key in place; the flag is read back so it tells what is really stored.
  QString error;
  if (!services_.secrets->save(keychainService(), openAIKeyAccount(), key, &error)) {
    assignOpenAIKeySaved(readOpenAIKey().has_value());
    assignAiInsight(QStringLiteral("Could not save the key in Keychain."));
    // The backend's reason, with the key already cut out of it.
    recordActivity(QStringLiteral("Action"), error);
    return;
  }
  assignOpenAIKeyInput(QString());
  assignOpenAIKeySaved(true);
  assignAiInsight(QStringLiteral("OpenAI key saved in Keychain. AI recommendations are ready."));
  report(QStringLiteral("Saved OpenAI API key in Keychain."));
}

void SystemMonitor::removeOpenAIKey() {
  // A missing item counts as removed; a keychain that refused the removal
  // still holds the key, which must not be reported as gone.
  QString error;
  if (!deleteOpenAIKeyFromKeychain(&error)) {
    assignAiInsight(QStringLiteral("Could not remove the key from Keychain."));
    recordActivity(QStringLiteral("Action"), error);
    return;
  }
  assignOpenAIKeySaved(false);
  assignOpenAIKeyInput(QString());
  assignAiInsight(QStringLiteral("OpenAI key removed from Keychain."));
  report(QStringLiteral("Removed OpenAI API key."));
}

bool SystemMonitor::deleteOpenAIKeyFromKeychain(QString *error) {
  return services_.secrets->remove(keychainService(), openAIKeyAccount(), error);
}
