#include "platform/keychain_secret_store.h"

#include "platform/secret_scrubbing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <qt6keychain/keychain.h>

namespace {

using Answer = KeychainSecretStore::Answer;

// A sentence for the user. The backend's own text is kept for diagnosis, with
// the secret cut out in case a backend ever echoes what it was given.
QString failureSentence(const char *what, const Answer &answer, std::chrono::milliseconds limit,
                        const QString &secret = {}) {
  QString reason;
  if (!answer.answered) {
    reason = QStringLiteral("the keyring did not answer within %1 seconds")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
  } else {
    switch (answer.error) {
    case QKeychain::NoBackendAvailable:
      reason = QStringLiteral("no keyring service is available");
      break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
      reason = QStringLiteral("access to the keyring was denied");
      break;
    default:
      reason = answer.errorString;
      reason = withoutSecretRuns(reason, secret);
      if (reason.isEmpty()) reason = QStringLiteral("the keyring reported an error");
      break;
    }
  }
  return QStringLiteral("Could not %1 the keyring item: %2.").arg(QLatin1String(what), reason);
}

SecretRead readOf(const Answer &answer) {
  using Status = SecretRead::Status;
  if (!answer.answered) return {Status::unanswered, {}};
  if (answer.error == QKeychain::EntryNotFound) return {Status::missing, {}};
  if (answer.error != QKeychain::NoError) return {Status::failed, {}};
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString secret = utf8.decode(answer.data);
  if (utf8.hasError()) return {Status::failed, {}};
  return {Status::found, secret};
}

std::optional<QString> secretOf(const Answer &answer) {
  const SecretRead read = readOf(answer);
  if (read.status != SecretRead::Status::found) return std::nullopt;
  return read.secret;
}

bool saved(const Answer &answer) {
  return answer.answered && answer.error == QKeychain::NoError;
}

// Nothing to remove is what the caller wanted.
bool removed(const Answer &answer) {
  return answer.answered &&
         (answer.error == QKeychain::NoError || answer.error == QKeychain::EntryNotFound);
}

} // namespace

// One thread for every job of the process, started on first use and kept for
// the life of the process: QtKeychain's job queue is a process-wide object
// that lives on the thread of the first job, so jobs from a second thread, or
// after the first thread ended, would reach it from the wrong thread.
static QObject *sharedJobParent() {
  static QObject *const parent = [] {
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("keychain"));
    auto *object = new QObject;
    object->moveToThread(thread);
    thread->start();
    return object;
  }();
  return parent;
}

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds answerLimit)
    : answerLimit_(answerLimit), jobParent_(sharedJobParent()) {}

// Jobs still waiting for the keyring answer into callbacks that hold what they
// need themselves, so the store may go before them.
KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::start(Kind kind, const QString &service, const QString &account,
                                const QString &secret, std::function<void(const Answer &)> finished,
                                std::function<void(const Answer &)> late) {
  QObject *parent = jobParent_;
  const auto limit = answerLimit_;
  QMetaObject::invokeMethod(
      parent,
      [=] {
        QKeychain::Job *job = nullptr;
        switch (kind) {
        case Kind::read:
          job = new QKeychain::ReadPasswordJob(service, parent);
          break;
        case Kind::save: {
          auto *write = new QKeychain::WritePasswordJob(service, parent);
          write->setTextData(secret);
          job = write;
          break;
        }
        case Kind::remove:
          job = new QKeychain::DeletePasswordJob(service, parent);
          break;
        }
        job->setKey(account);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        auto done = std::make_shared<bool>(false);
        QObject::connect(job, &QKeychain::Job::finished, parent, [=](QKeychain::Job *finishedJob) {
          Answer answer{true, finishedJob->error(), finishedJob->errorString(), {}};
          if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
            answer.data = reader->binaryData();
          // A change the caller was told had no answer may still have been
          // made; the caller hears what became of it.
          if (std::exchange(*done, true)) {
            if (late) late(answer);
            return;
          }
          finished(answer);
        });
        QTimer::singleShot(limit, parent, [=] {
          if (std::exchange(*done, true)) return;
          finished(Answer{});
        });
        job->start();
      },
      Qt::QueuedConnection);
}

KeychainSecretStore::Answer KeychainSecretStore::wait(Kind kind, const QString &service,
                                                      const QString &account,
                                                      const QString &secret) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Answer> answer;
  };
  auto shared = std::make_shared<Shared>();
  start(kind, service, account, secret, [shared](const Answer &answer) {
    std::lock_guard lock(shared->mutex);
    shared->answer = answer;
    shared->ready.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  // The store's own timer answers at the limit; the margin only covers a
  // thread too busy to run it.
  shared->ready.wait_for(lock, answerLimit_ + std::chrono::seconds(2),
                         [&] { return shared->answer.has_value(); });
  return shared->answer.value_or(Answer{});
}

std::optional<QString> KeychainSecretStore::read(const QString &service, const QString &account) {
  return secretOf(wait(Kind::read, service, account));
}

std::function<void(const Answer &)>
KeychainSecretStore::deliverTo(QObject *context, std::function<void(const Answer &)> finished) {
  QPointer<QObject> receiver(context);
  return [receiver, finished = std::move(finished)](const Answer &answer) {
    // Whether the receiver still exists is asked on the main thread, where it
    // lives and is deleted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, finished, answer] {
          if (receiver) finished(answer);
        },
        Qt::QueuedConnection);
  };
}

void KeychainSecretStore::readInBackground(const QString &service, const QString &account,
                                           QObject *context, ReadDone done) {
  start(
      Kind::read, service, account, {},
      deliverTo(context, [done = std::move(done)](const Answer &answer) { done(readOf(answer)); }));
}

bool KeychainSecretStore::save(const QString &service, const QString &account,
                               const QString &secret, QString *error) {
  const Answer answer = wait(Kind::save, service, account, secret);
  if (saved(answer)) return true;
  if (error) *error = failureSentence("save", answer, answerLimit_, secret);
  return false;
}

bool KeychainSecretStore::remove(const QString &service, const QString &account, QString *error) {
  const Answer answer = wait(Kind::remove, service, account);
  if (removed(answer)) return true;
  if (error) *error = failureSentence("remove", answer, answerLimit_);
  return false;
}

namespace {

SecretChange changeOf(const char *what, const Answer &answer, bool made,
                      std::chrono::milliseconds limit, const QString &secret = {}) {
  SecretChange change;
  change.done = made;
  change.answered = answer.answered;
  if (!made) change.error = failureSentence(what, answer, limit, secret);
  return change;
}

} // namespace

void KeychainSecretStore::saveInBackground(const QString &service, const QString &account,
                                           const QString &secret, QObject *context, ChangeDone done,
                                           ChangeDone late) {
  const auto limit = answerLimit_;
  auto answered = [limit, secret](ChangeDone callback) {
    return [callback = std::move(callback), limit, secret](const Answer &answer) {
      callback(changeOf("save", answer, saved(answer), limit, secret));
    };
  };
  start(Kind::save, service, account, secret, deliverTo(context, answered(std::move(done))),
        late ? deliverTo(context, answered(std::move(late))) : nullptr);
}

void KeychainSecretStore::removeInBackground(const QString &service, const QString &account,
                                             QObject *context, ChangeDone done, ChangeDone late) {
  const auto limit = answerLimit_;
  auto answered = [limit](ChangeDone callback) {
    return [callback = std::move(callback), limit](const Answer &answer) {
      callback(changeOf("remove", answer, removed(answer), limit));
    };
  };
  start(Kind::remove, service, account, {}, deliverTo(context, answered(std::move(done))),
        late ? deliverTo(context, answered(std::move(late))) : nullptr);
}
