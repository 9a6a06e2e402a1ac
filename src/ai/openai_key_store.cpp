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
  const std::uint64_t changesBefore = openAIKeyChangesAsked_;
  services_.secrets->readInBackground(
      keychainService(), openAIKeyAccount(), this,
      [this, insightBefore, changesBefore](const SecretRead &read) {
        const bool key = read.status == SecretRead::Status::found;
        // Only whether a key is there matters; the key itself is not kept.
        // A save or removal asked meanwhile knows better, even before it
        // is answered.
        if (!key || openAIKeySaved() || aiInsight() != insightBefore ||
            openAIKeyChangesAsked_ != changesBefore)
          return;
        assignOpenAIKeySaved(true);
        assignAiInsight(QStringLiteral("Enhanced AI recommendations are ready."));
      });
}

std::optional<QString> SystemMonitor::readOpenAIKey() const {
  // Read afresh every time: the key is never cached in the store.
  return services_.secrets->read(keychainService(), openAIKeyAccount());
}

std::uint64_t SystemMonitor::askOpenAIKeyChange() {
  assignOpenAIKeyBusy(true);
  return ++openAIKeyChangesAsked_;
}

void SystemMonitor::answerOpenAIKeyChange(std::uint64_t ticket, std::function<void()> outcome) {
  // The keychain makes the changes in the order asked; its answers are
  // applied in that order too, so a save followed by a removal ends removed
  // whichever answer comes first.
  openAIKeyOutcomes_.insert(ticket, std::move(outcome));
  while (!openAIKeyOutcomes_.isEmpty() &&
         openAIKeyOutcomes_.firstKey() == openAIKeyChangesApplied_ + 1) {
    const std::function<void()> next = openAIKeyOutcomes_.take(openAIKeyOutcomes_.firstKey());
    ++openAIKeyChangesApplied_;
    next();
  }
  assignOpenAIKeyBusy(openAIKeyChangesApplied_ != openAIKeyChangesAsked_);
}

void SystemMonitor::saveOpenAIKey() {
  const QString key = openAIKeyInput().trimmed();
  if (!key.startsWith(kSecretKeyPrefix) || !fitsInHeader(key)) {
    assignAiInsight(QStringLiteral("That does not look like an OpenAI API key."));
    return;
  }
  // Saving replaces the item in one step, so a failed save leaves the earlier
  // key in place; the flag is read back so it tells what is really stored.
  const std::uint64_t ticket = askOpenAIKeyChange();
  services_.secrets->saveInBackground(
      keychainService(), openAIKeyAccount(), key, this, [this, ticket](const SecretChange &change) {
        const QString error = change.error;
        if (change.done) {
          answerOpenAIKeyChange(ticket, [this] {
            assignOpenAIKeyInput(QString());
            assignOpenAIKeySaved(true);
            assignAiInsight(
                QStringLiteral("OpenAI key saved in Keychain. AI recommendations are ready."));
            report(QStringLiteral("Saved OpenAI API key in Keychain."));
          });
          return;
        }
        services_.secrets->readInBackground(
            keychainService(), openAIKeyAccount(), this,
            [this, ticket, error](const SecretRead &stored) {
              const bool stillSaved = stored.status == SecretRead::Status::found;
              answerOpenAIKeyChange(ticket, [this, stillSaved, error] {
                assignOpenAIKeySaved(stillSaved);
                assignAiInsight(QStringLiteral("Could not save the key in Keychain."));
                // The backend's reason, with the key already cut out of it.
                recordActivity(QStringLiteral("Action"), error);
              });
            });
      });
}

void SystemMonitor::removeOpenAIKey() {
  // A missing item counts as removed; a keychain that refused the removal
  // still holds the key, which must not be reported as gone.
  const std::uint64_t ticket = askOpenAIKeyChange();
  services_.secrets->removeInBackground(
      keychainService(), openAIKeyAccount(), this, [this, ticket](const SecretChange &change) {
        answerOpenAIKeyChange(ticket, [this, removed = change.done, error = change.error] {
          if (!removed) {
            assignAiInsight(QStringLiteral("Could not remove the key from Keychain."));
            recordActivity(QStringLiteral("Action"), error);
            return;
          }
          assignOpenAIKeySaved(false);
          assignOpenAIKeyInput(QString());
          assignAiInsight(QStringLiteral("OpenAI key removed from Keychain."));
          report(QStringLiteral("Removed OpenAI API key."));
        });
      });
}

bool SystemMonitor::deleteOpenAIKeyFromKeychain(QString *error) {
  return services_.secrets->remove(keychainService(), openAIKeyAccount(), error);
}
