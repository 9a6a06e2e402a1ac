#include "monitor/system_monitor.h"

namespace {

// The prefix with which the service issues its secret API keys.
const QString kSecretKeyPrefix = QStringLiteral("sk-");

const QString kKeyringUnanswered = QStringLiteral("The keyring did not answer");
const QString kKeyringUnreadable = QStringLiteral("The keyring could not be read");

// Keys the service issues are a few hundred visible ASCII characters at most.
// Anything else is refused before it reaches the keyring: a blank or control
// character would end or split the HTTP header the key travels in, an
// invisible or direction-changing character (U+200B, U+202E) would hide what
// is saved, and a long paste is no key (a text field also cuts it short
// without saying so).
constexpr qsizetype kLongestKey = 400;

bool looksLikeAKey(const QString &key) {
  if (!key.startsWith(kSecretKeyPrefix) || key.size() > kLongestKey) return false;
  for (const QChar ch : key)
    if (ch.unicode() < 0x21 || ch.unicode() > 0x7e) return false;
  return true;
}

} // namespace

void SystemMonitor::adoptOpenAIKeyRead(const SecretRead &read) {
  using Status = SecretRead::Status;
  ++openAIKeyGeneration_;
  openAIKeyKnown_ = read.status == Status::found || read.status == Status::missing;
  if (read.status == Status::found)
    openAIKey_ = read.secret;
  else
    openAIKey_.reset();
  assignOpenAIKeySaved(openAIKey_.has_value());
  assignOpenAIKeyProblem(read.status == Status::unanswered ? kKeyringUnanswered
                         : read.status == Status::failed   ? kKeyringUnreadable
                                                           : QString());
}

void SystemMonitor::probeOpenAIKey() {
  const QString insightBefore = aiInsight();
  const std::uint64_t generation = openAIKeyGeneration_;
  services_.secrets->readInBackground(
      keychainService(), openAIKeyAccount(), this,
      [this, insightBefore, generation](const SecretRead &read) {
        // A save or removal asked meanwhile knows better, even before it is
        // answered; so does whoever already said a key is saved.
        if (openAIKeyGeneration_ != generation || openAIKeySaved()) return;
        adoptOpenAIKeyRead(read);
        if (openAIKeySaved() && aiInsight() == insightBefore)
          assignAiInsight(QStringLiteral("Enhanced AI recommendations are ready."));
      });
}

bool SystemMonitor::openAIKeyAtHand() const {
  if (openAIKeySaved()) return openAIKey_.has_value();
  return openAIKeyKnown_;
}

void SystemMonitor::lookUpOpenAIKey(std::function<void(const OpenAIKeyLookup &)> use) {
  if (openAIKeyAtHand()) {
    use(OpenAIKeyLookup{openAIKeySaved() ? openAIKey_ : std::nullopt, QString()});
    return;
  }
  // Never a blocking read here: a locked or hung keyring would freeze the
  // window. One read serves every question asked while it runs.
  openAIKeyUses_.append(std::move(use));
  if (openAIKeyLookupRunning_) return;
  openAIKeyLookupRunning_ = true;
  const std::uint64_t generation = openAIKeyGeneration_;
  services_.secrets->readInBackground(keychainService(), openAIKeyAccount(), this,
                                      [this, generation](const SecretRead &read) {
                                        openAIKeyLookupRunning_ = false;
                                        if (openAIKeyGeneration_ == generation)
                                          adoptOpenAIKeyRead(read);
                                        // A change asked meanwhile decides; until it is answered
                                        // the store uses what it held before, never a key it does
                                        // not show.
                                        OpenAIKeyLookup lookup;
                                        if (openAIKeySaved() && openAIKey_)
                                          lookup.key = openAIKey_;
                                        else
                                          lookup.problem = openAIKeyProblem();
                                        const auto uses = std::exchange(openAIKeyUses_, {});
                                        for (const auto &waiting : uses)
                                          waiting(lookup);
                                      });
}

std::uint64_t SystemMonitor::askOpenAIKeyChange() {
  assignOpenAIKeyBusy(true);
  ++openAIKeyGeneration_;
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

bool SystemMonitor::lateOpenAIKeyAnswerCounts(std::uint64_t ticket) {
  // A later change was asked: the keyring makes it after this one, and its
  // own answer tells how things end.
  if (ticket != openAIKeyChangesAsked_ || openAIKeyChangesApplied_ != openAIKeyChangesAsked_)
    return false;
  ++openAIKeyGeneration_;
  return true;
}

void SystemMonitor::rereadOpenAIKey() {
  const std::uint64_t generation = openAIKeyGeneration_;
  services_.secrets->readInBackground(keychainService(), openAIKeyAccount(), this,
                                      [this, generation](const SecretRead &read) {
                                        if (openAIKeyGeneration_ == generation)
                                          adoptOpenAIKeyRead(read);
                                      });
}

void SystemMonitor::saveOpenAIKey() {
  const QString key = openAIKeyInput().trimmed();
  if (!looksLikeAKey(key)) {
    assignAiInsight(QStringLiteral("That does not look like an OpenAI API key."));
    return;
  }
  const auto saved = [this, key] {
    adoptOpenAIKeyRead(SecretRead{SecretRead::Status::found, key});
    if (openAIKeyInput().trimmed() == key) assignOpenAIKeyInput(QString());
    assignAiInsight(
        QStringLiteral("OpenAI key saved in the keyring. AI recommendations are ready."));
    report(QStringLiteral("Saved OpenAI API key in the keyring."));
  };
  const auto notSaved = [this](const QString &error) {
    assignAiInsight(QStringLiteral("Could not save the key in the keyring."));
    // The backend's reason, with the key already cut out of it.
    recordActivity(QStringLiteral("Action"), error);
  };
  // Saving replaces the item in one step, so a failed save leaves the earlier
  // key in place; what is stored is read back so the screens tell the truth.
  const std::uint64_t ticket = askOpenAIKeyChange();
  services_.secrets->saveInBackground(
      keychainService(), openAIKeyAccount(), key, this,
      [this, ticket, saved, notSaved](const SecretChange &change) {
        if (change.done) {
          answerOpenAIKeyChange(ticket, saved);
          return;
        }
        if (!change.answered) {
          // The keyring may still make the save; until it says so no request
          // uses any key (a late answer is reported when it comes).
          answerOpenAIKeyChange(ticket, [this, notSaved, error = change.error] {
            adoptOpenAIKeyRead(SecretRead{SecretRead::Status::unanswered, {}});
            notSaved(error);
          });
          return;
        }
        services_.secrets->readInBackground(
            keychainService(), openAIKeyAccount(), this,
            [this, ticket, notSaved, error = change.error](const SecretRead &stored) {
              answerOpenAIKeyChange(ticket, [this, notSaved, error, stored] {
                adoptOpenAIKeyRead(stored);
                notSaved(error);
              });
            });
      },
      [this, ticket, saved](const SecretChange &late) {
        if (!lateOpenAIKeyAnswerCounts(ticket)) return;
        if (late.done)
          saved();
        else
          rereadOpenAIKey();
      });
}

void SystemMonitor::removeOpenAIKey() {
  const auto removed = [this] {
    adoptOpenAIKeyRead(SecretRead{SecretRead::Status::missing, {}});
    assignOpenAIKeyInput(QString());
    assignAiInsight(QStringLiteral("OpenAI key removed from the keyring."));
    report(QStringLiteral("Removed OpenAI API key."));
  };
  // A missing item counts as removed; a keychain that refused the removal
  // still holds the key, which must not be reported as gone.
  const std::uint64_t ticket = askOpenAIKeyChange();
  services_.secrets->removeInBackground(
      keychainService(), openAIKeyAccount(), this,
      [this, ticket, removed](const SecretChange &change) {
        answerOpenAIKeyChange(ticket, [this, removed, change] {
          if (change.done) {
            removed();
            return;
          }
          // A removal the keyring did not answer may still be made: the key
          // the user wanted gone is no longer used either way.
          if (!change.answered) adoptOpenAIKeyRead(SecretRead{SecretRead::Status::unanswered, {}});
          assignAiInsight(QStringLiteral("Could not remove the key from the keyring."));
          recordActivity(QStringLiteral("Action"), change.error);
        });
      },
      [this, ticket, removed](const SecretChange &late) {
        if (!lateOpenAIKeyAnswerCounts(ticket)) return;
        if (late.done)
          removed();
        else
          rereadOpenAIKey();
      });
}

bool SystemMonitor::deleteOpenAIKeyFromKeychain(QString *error) {
  return services_.secrets->remove(keychainService(), openAIKeyAccount(), error);
}
