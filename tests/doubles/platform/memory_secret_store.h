#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

// The test double of the keychain: items in memory. setFailing(true) makes
// every call fail the way an unavailable keychain does. setHoldingAnswers(true)
// makes it a keyring that is slow to answer: changes asked in the background
// are made in the order asked, but answered only when released.
// setAnswerDelay() makes it a keyring that answers every call after `delay`
// of real time, behind a store that gives up waiting after `limit`, as the
// real one does: a blocking call blocks for the shorter of the two, and a
// call in the background past the limit is answered as unanswered, then
// made, and answered late, when the delay is over.
class MemorySecretStore final : public SecretStore {
public:
  std::optional<QString> read(const QString &service, const QString &account) override;
  void readInBackground(const QString &service, const QString &account, QObject *context,
                        ReadDone done) override;
  bool save(const QString &service, const QString &account, const QString &secret,
            QString *error = nullptr) override;
  bool remove(const QString &service, const QString &account, QString *error = nullptr) override;

  void saveInBackground(const QString &service, const QString &account, const QString &secret,
                        QObject *context, ChangeDone done, ChangeDone late = {}) override;
  void removeInBackground(const QString &service, const QString &account, QObject *context,
                          ChangeDone done, ChangeDone late = {}) override;

  void setFailing(bool failing) { failing_ = failing; }
  qsizetype itemCount() const { return items_.size(); }
  // What the double holds, as a keyring manager would show it: no delay, no
  // failure, no blocking call counted.
  std::optional<QString> item(const QString &service, const QString &account) const {
    const auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return std::nullopt;
    return *found;
  }
  void removeItem(const QString &service, const QString &account) {
    items_.remove({service, account});
  }

  void setHoldingAnswers(bool holding) { holding_ = holding; }
  qsizetype heldAnswers() const { return held_.size(); }
  // Hands the held answer at `index` (in the order asked) over on the next
  // turn, unless its receiver is gone by then.
  void releaseAnswer(qsizetype index = 0);

  void setAnswerDelay(std::chrono::milliseconds delay, std::chrono::milliseconds limit) {
    delay_ = delay;
    limit_ = limit;
  }
  // Calls made on the thread of the caller that blocks.
  int blockingCalls() const { return blockingCalls_; }

private:
  struct Held {
    SecretChange change;
    QPointer<QObject> context;
    ChangeDone done;
  };
  void waitLikeTheKeyring();
  bool answersLate() const { return delay_ > limit_; }
  // A change answered after the delay, or as unanswered at the limit and
  // then late.
  void delayChange(QObject *context, std::function<SecretChange()> make, ChangeDone done,
                   ChangeDone late);
  // Makes and answers a change as this double's mode says: delayed, held or
  // on the next turn. `verb` names it in the unanswered sentence.
  void answerChange(const char *verb, QObject *context, std::function<SecretChange()> make,
                    ChangeDone done, ChangeDone late);

  QList<Held> held_;
  bool holding_ = false;
  QHash<QPair<QString, QString>, QString> items_;
  bool failing_ = false;
  std::chrono::milliseconds delay_{0};
  std::chrono::milliseconds limit_{0};
  int blockingCalls_ = 0;
  std::chrono::steady_clock::time_point lastChangeAt_{};
  // Delayed changes not made yet, in the order asked. Two timers due at the
  // same moment may fire in either order, so whichever fires makes every
  // change asked before its own first.
  struct Pending {
    std::function<SecretChange()> make;
    std::optional<SecretChange> made;
  };
  QList<std::shared_ptr<Pending>> pending_;
  SecretChange makeInOrder(const std::shared_ptr<Pending> &change);
  // Keeps the timers of changes the keyring makes after the caller gave up.
  std::unique_ptr<QObject> timerOwner_;
};
