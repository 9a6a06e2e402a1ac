#pragma once

// The named orders every shown, cut or stored list is put in. Each is a
// precedence test: `order(a, b)` is true when a must stand before b. They keep
// no state and run on any thread; apply them with stableMergeSort only.
//
// The band orders (HelperProcessOrder, ProcessLoadOrder, AppImpactLoadOrder,
// RemoteProcessOrder) compare their primary key only when the two values lie
// more than the band apart, otherwise the secondary key decides. That makes
// them intransitive, even cyclic, which std::sort and std::stable_sort may
// not survive.

#include "model/ai_records.h"
#include "model/disk_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <cmath>
#include <cstdint>

// One entry of a name-to-count table (the top-app tallies).
struct TallyEntry {
  QString name;
  std::int64_t count = 0;
};

// A file the large-file scan may suggest: where it is, its size and when its
// content last changed (seconds since 2001).
struct LargeFileCandidate {
  QUrl url;
  std::int64_t bytes = 0;
  double modified = 0;
};

// Process load as the processes table ranks it: CPU plus four times the
// memory share plus resident size in 256 MB steps, the size term capped at 40.
double impactScore(const ProcessSample &process);

// Primary key descending outside the band (edge included in the band), the
// secondary key descending inside it. A NaN difference falls to the secondary.
inline bool bandPrecedes(double primaryA, double primaryB, double band, double secondaryA,
                         double secondaryB) {
  if (std::fabs(primaryA - primaryB) > band) return primaryA > primaryB;
  return secondaryA > secondaryB;
}

struct TailDeviceOrder {
  bool operator()(const TailDevice &a, const TailDevice &b) const;
};

struct AppImpactMemoryOrder {
  bool operator()(const AppImpact &a, const AppImpact &b) const {
    return a.totalMemoryMB > b.totalMemoryMB;
  }
};

struct ProcessCPUOrder {
  bool operator()(const ProcessSample &a, const ProcessSample &b) const { return a.cpu > b.cpu; }
};

struct ProcessMemoryOrder {
  bool operator()(const ProcessSample &a, const ProcessSample &b) const {
    return a.rssMB > b.rssMB;
  }
};

struct HelperProcessOrder {
  static constexpr double band = 50.0;
  bool operator()(const ProcessSample &a, const ProcessSample &b) const {
    return bandPrecedes(a.rssMB, b.rssMB, band, a.cpu, b.cpu);
  }
};

struct ProcessLoadOrder {
  static constexpr double band = 1.0;
  bool operator()(const ProcessSample &a, const ProcessSample &b) const {
    return bandPrecedes(a.cpu, b.cpu, band, a.rssMB, b.rssMB);
  }
};

struct CountThenNameOrder {
  bool operator()(const TallyEntry &a, const TallyEntry &b) const;
};

struct CountOrder {
  bool operator()(const TallyEntry &a, const TallyEntry &b) const { return a.count > b.count; }
};

// Local and remote app groups share the order.
struct AppImpactLoadOrder {
  static constexpr double band = 2.0;
  bool operator()(const AppImpact &a, const AppImpact &b) const {
    return bandPrecedes(a.totalCPU, b.totalCPU, band, a.totalMemoryMB, b.totalMemoryMB);
  }
  bool operator()(const RemoteAppImpact &a, const RemoteAppImpact &b) const {
    return bandPrecedes(a.totalCPU, b.totalCPU, band, a.totalMemoryMB, b.totalMemoryMB);
  }
};

// Code-point order of the canonical (NFC) forms; capitals before small letters.
struct StringOrder {
  bool operator()(const QString &a, const QString &b) const;
};

struct TrustRecordOrder {
  bool operator()(const AITrustRecord &a, const AITrustRecord &b) const {
    return StringOrder{}(a.actionType, b.actionType);
  }
};

struct StorageAreaOrder {
  bool operator()(const DiskStorageOffender &a, const DiskStorageOffender &b) const {
    return a.bytes > b.bytes;
  }
};

struct LargeFileOrder {
  bool operator()(const LargeFileCandidate &a, const LargeFileCandidate &b) const {
    return a.bytes > b.bytes;
  }
};

struct RemoteProcessOrder {
  static constexpr double band = 1.0;
  bool operator()(const RemoteProcess &a, const RemoteProcess &b) const {
    return bandPrecedes(a.cpu, b.cpu, band, a.rssMB, b.rssMB);
  }
};

struct HistoryDateOrder {
  bool operator()(const HistoryPoint &a, const HistoryPoint &b) const { return a.date < b.date; }
};

struct RemoteHistoryDateOrder {
  bool operator()(const RemoteHistoryPoint &a, const RemoteHistoryPoint &b) const {
    return a.date < b.date;
  }
};

struct ImpactScoreOrder {
  bool operator()(const ProcessSample &a, const ProcessSample &b) const {
    return impactScore(a) > impactScore(b);
  }
};

// One host's remote history points, in input order.
struct RemoteHostHistory {
  QString hostName;
  QList<RemoteHistoryPoint> points;
};

// Splits remote history by host name (canonically equal names match, case
// matters). Hosts come in first-seen order, which callers must not rely on:
// the timeline orders hosts with StringOrder and points with
// RemoteHistoryDateOrder.
QList<RemoteHostHistory> groupRemoteHistoryByHost(const QList<RemoteHistoryPoint> &points);
