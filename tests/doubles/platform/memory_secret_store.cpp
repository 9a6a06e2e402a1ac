/*
 * Fakes a keyring in memory. answerChange picks one of three ways to answer: after a real-time
 * delay capped by a limit, held until a test releases it, or on the next event-loop turn. Delayed
 * changes queue in pending_, so they are made in the order asked even when their timers fire
 * together.
 */
#include "platform/memory_secret_store.h"

#include <QTimer>
#include <thread>

namespace {

const QString unavailable = QStringLiteral("Could not reach the keyring: it is unavailable.");

QString unansweredSentence(const char *what) {
  return QStringLiteral("Could not %1 the keyring item: the keyring did not answer in time.")
      .arg(QLatin1String(what));
}

} // namespace

// Every blocking call is counted, even with no delay. The sleep is capped at the limit, so a delay
// of 5000 ms with a limit of 1000 ms sleeps 1000 ms.
void MemorySecretStore::waitLikeTheKeyring() {
  ++blockingCalls_;
  if (delay_.count() > 0) std::this_thread::sleep_for(std::min(delay_, limit_));
}

std::optional<QString> MemorySecretStore::read(const QString &service, const QString &account) {
  waitLikeTheKeyring();
  // A late answer gives nothing, just as a failure does, so to the caller both look like a missing
  // item.
  if (failing_ || answersLate()) return std::nullopt;
  const auto found = items_.constFind({service, account});
  if (found == items_.constEnd()) return std::nullopt;
  return *found;
}

void MemorySecretStore::readInBackground(const QString &service, const QString &account,
                                         QObject *context, ReadDone done) {
  const auto answer = [this, service, account] {
    // Lateness is checked before failure, so a keyring that is both slow and failing reports
    // unanswered.
    if (answersLate()) return SecretRead{SecretRead::Status::unanswered, {}};
    if (failing_) return SecretRead{SecretRead::Status::failed, {}};
    const auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return SecretRead{};
    return SecretRead{SecretRead::Status::found, *found};
  };
  // With no delay the answer is computed now and delivered on the next turn of context. With a
  // delay it is computed when the timer fires, so it reflects items changed in between.
  if (delay_.count() == 0) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), read = answer()] { done(read); }, Qt::QueuedConnection);
    return;
  }
  QTimer::singleShot(std::min(delay_, limit_), context,
                     [done = std::move(done), answer] { done(answer()); });
}

bool MemorySecretStore::save(const QString &service, const QString &account, const QString &secret,
                             QString *error) {
  waitLikeTheKeyring();
  if (failing_) {
    if (error) *error = unavailable;
    return false;
  }
  items_.insert({service, account}, secret);
  return true;
}

bool MemorySecretStore::remove(const QString &service, const QString &account, QString *error) {
  waitLikeTheKeyring();
  if (failing_) {
    if (error) *error = unavailable;
    return false;
  }
  items_.remove({service, account});
  return true;
}

// Makes queued changes from the front until this one is made, so every earlier change is applied
// first. If an earlier timer already made this one, its stored result comes back at once.
SecretChange MemorySecretStore::makeInOrder(const std::shared_ptr<Pending> &change) {
  while (!change->made && !pending_.isEmpty()) {
    const std::shared_ptr<Pending> next = pending_.takeFirst();
    next->made = next->make();
  }
  return change->made.value_or(SecretChange{});
}

void MemorySecretStore::delayChange(QObject *context, std::function<SecretChange()> make,
                                    ChangeDone done, ChangeDone late) {
  // Changes are made in the order asked: one waits for those before it.
  const auto now = std::chrono::steady_clock::now();
  // A change is never due before the one asked before it. With a 100 ms delay, a change asked at
  // t=10 is due at 110, but if the previous one is due at 300, it waits until 300.
  const auto makeAt = std::max(now + delay_, lastChangeAt_);
  lastChangeAt_ = makeAt;
  // Rounded up so the timer never fires before makeAt.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(makeAt - now);
  auto change = std::make_shared<Pending>(Pending{std::move(make), std::nullopt});
  pending_.append(change);
  if (wait <= limit_) {
    QTimer::singleShot(wait, context,
                       [this, change, done = std::move(done)] { done(makeInOrder(change)); });
    return;
  }
  // Past the limit, done fires at the limit before the change is made, and the change is still
  // made after the full wait.
  QTimer::singleShot(limit_, context, [done = std::move(done)] {
    done(SecretChange{false, false, QString()});
  });
  // The keyring makes the change whether or not anyone still listens.
  if (!timerOwner_) timerOwner_ = std::make_unique<QObject>();
  QPointer<QObject> receiver(context);
  QTimer::singleShot(wait, timerOwner_.get(), [this, receiver, change, late = std::move(late)] {
    const SecretChange made = makeInOrder(change);
    if (receiver && late) late(made);
  });
}

void MemorySecretStore::answerChange(const char *verb, QObject *context,
                                     std::function<SecretChange()> make, ChangeDone done,
                                     ChangeDone late) {
  // A change also goes through the delayed path while an earlier delayed change is still due, even
  // after the delay is set back to zero, so it cannot overtake that change.
  if (delay_.count() > 0 || lastChangeAt_ > std::chrono::steady_clock::now()) {
    delayChange(
        context, make,
        [verb, done = std::move(done)](SecretChange change) {
          // Only an answer given up at the limit gets the sentence, with the verb filled in, such
          // as "save".
          if (!change.answered) change.error = unansweredSentence(verb);
          done(change);
        },
        std::move(late));
    return;
  }
  if (!holding_) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), change = make()] { done(change); }, Qt::QueuedConnection);
    return;
  }
  // A held change is already made here; only its answer waits for releaseAnswer.
  held_.append(Held{make(), context, std::move(done)});
}

void MemorySecretStore::saveInBackground(const QString &service, const QString &account,
                                         const QString &secret, QObject *context, ChangeDone done,
                                         ChangeDone late) {
  auto make = [this, service, account, secret] {
    SecretChange change;
    if (failing_) {
      change.error = unavailable;
      return change;
    }
    items_.insert({service, account}, secret);
    change.done = true;
    return change;
  };
  answerChange("save", context, std::move(make), std::move(done), std::move(late));
}

void MemorySecretStore::removeInBackground(const QString &service, const QString &account,
                                           QObject *context, ChangeDone done, ChangeDone late) {
  auto make = [this, service, account] {
    SecretChange change;
    if (failing_) {
      change.error = unavailable;
      return change;
    }
    items_.remove({service, account});
    change.done = true;
    return change;
  };
  answerChange("remove", context, std::move(make), std::move(done), std::move(late));
}

void MemorySecretStore::releaseAnswer(qsizetype index) {
  // An out-of-range index is ignored. A held answer whose context is gone is dropped, though its
  // change was already made.
  if (index < 0 || index >= held_.size()) return;
  Held held = held_.takeAt(index);
  if (!held.context) return;
  QMetaObject::invokeMethod(
      held.context, [done = std::move(held.done), change = held.change] { done(change); },
      Qt::QueuedConnection);
}
