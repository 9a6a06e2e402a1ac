#pragma once

// The update checker's transfers: GETs bounded every way a server could
// stretch them (a size cap checked against the announced length and against
// what arrives, a deadline for the whole transfer, an optional minimum
// rate), run on a thread of their own. The body is never collected here:
// each piece goes to a sink on that thread as it arrives, and the reply's
// read buffer is kept small, so memory stays flat however fast or long the
// server sends, and the window's thread only hears how each transfer ended.

#include "app/update_release.h"

#include <QHash>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct UpdateTransferLimits {
  // What the transfer is called in its failure sentences ("The download").
  QString subject;
  qint64 sizeLimit = 0;
  // Said when the body would pass `sizeLimit`.
  QString tooLarge;
  int deadlineMilliseconds = 0;
  // No minimum rate when either is 0.
  int rateWindowMilliseconds = 0;
  qint64 minimumBytesPerWindow = 0;
};

// Takes one piece of a 200 answer's body, on the transfers' thread; a
// sentence stops the transfer. It must touch only what it owns.
using UpdateTransferSink = std::function<std::optional<UpdateError>(QByteArrayView piece)>;
// The end, on the thread that started the transfer: nothing on success,
// else why. Called once, never before start() returned.
using UpdateTransferDone = std::function<void(const std::optional<UpdateError> &problem)>;

class UpdateTransfers : public QObject {
  Q_OBJECT
public:
  explicit UpdateTransfers(QObject *parent = nullptr);
  // Ends whatever still runs without calling its `done`.
  ~UpdateTransfers() override;

  void start(QNetworkRequest request, const UpdateTransferLimits &limits,
             UpdateTransferSink sink, UpdateTransferDone done);

private:
  void finish(quint64 id, const std::optional<UpdateError> &problem);

  // Lives on the kept transfer thread and is touched only there; this
  // object's replies are its children.
  QObject *home_ = nullptr;
  bool closing_ = false;
  quint64 lastId_ = 0;
  QHash<quint64, UpdateTransferDone> waiting_;
};

// "4 MiB", "1 KiB", "100000 bytes": a size as its largest whole binary unit.
QString byteCountText(qint64 bytes);
// "1 second", "3 seconds", "60 minutes": a duration in its largest whole unit.
QString durationText(int milliseconds);
