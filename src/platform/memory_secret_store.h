#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>

// The test double of the keychain: items in memory. setFailing(true) makes
// every call fail the way an unavailable keychain does. setHoldingAnswers(true)
// makes it a keyring that is slow to answer: changes asked in the background
// are made in the order asked, but answered only when released.
class MemorySecretStore final : public SecretStore {
public:
  std::optional<QString> read(const QString &service, const QString &account) override;
  bool save(const QString &service, const QString &account, const QString &secret,
            QString *error = nullptr) override;
  bool remove(const QString &service, const QString &account, QString *error = nullptr) override;

  void saveInBackground(const QString &service, const QString &account, const QString &secret,
                        QObject *context, ChangeDone done) override;
  void removeInBackground(const QString &service, const QString &account, QObject *context,
                          ChangeDone done) override;

  void setFailing(bool failing) { failing_ = failing; }
  qsizetype itemCount() const { return items_.size(); }

  void setHoldingAnswers(bool holding) { holding_ = holding; }
  qsizetype heldAnswers() const { return held_.size(); }
  // Hands the held answer at `index` (in the order asked) over on the next
  // turn, unless its receiver is gone by then.
  void releaseAnswer(qsizetype index = 0);

private:
  struct Held {
    bool made = false;
    QString error;
    QPointer<QObject> context;
    ChangeDone done;
  };

  QList<Held> held_;
  bool holding_ = false;
  QHash<QPair<QString, QString>, QString> items_;
  bool failing_ = false;
};
