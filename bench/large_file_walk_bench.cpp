/*
 * Times the large-file analyzer and `find` over one shared tree, so their "large_files" counters
 * can be checked against each other. The tree is built on the first call to tree(), which comes
 * before either timing loop, so building it is never timed. Each benchmark keeps only its last
 * iteration's count.
 */
#include "actions/large_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// The large-file analyzer's walk over a tree of 200,000 small files and a few
// sparse large ones, against `find <root> -type f -size +100M` on the same
// tree in the same run.

namespace {

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 20;
constexpr int kFilesPerFolder = 500; // 20 x 20 x 500 = 200,000

QTemporaryDir &tree() {
  // The static is built once by the lambda, and QTemporaryDir removes the tree when it is
  // destroyed at exit.
  static std::unique_ptr<QTemporaryDir> dir = [] {
    auto made = std::make_unique<QTemporaryDir>();
    const QByteArray root = QFile::encodeName(made->path());
    for (int a = 0; a < kTopFolders; ++a) {
      for (int b = 0; b < kSubFolders; ++b) {
        const QByteArray folder =
            root + "/d" + QByteArray::number(a) + "/s" + QByteArray::number(b);
        QDir().mkpath(QFile::decodeName(folder));
        for (int f = 0; f < kFilesPerFolder; ++f) {
          const QByteArray path = folder + "/file" + QByteArray::number(f) + ".txt";
          // Each small file gets one byte, so only the five big files can pass the size threshold.
          const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          if (fd >= 0) {
            (void)!::write(fd, "x", 1);
            ::close(fd);
          }
        }
      }
    }
    for (int i = 0; i < 5; ++i) {
      // Both %1 take i, so file 3 lands at d3/big3.iso.
      QFile big(made->path() + QStringLiteral("/d%1/big%1.iso").arg(i));
      // 200 << 20 is 209,715,200 bytes (200 MiB), above find's +100M.
      if (big.open(QIODevice::WriteOnly)) big.resize(std::int64_t(200) << 20);
    }
    return made;
  }();
  return *dir;
}

void BM_AnalyzerWalk(benchmark::State &state) {
  const QStringList roots{tree().path()};
  qsizetype found = 0;
  for (auto _ : state) {
    found = findLargeFiles(roots, nullptr).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["large_files"] = static_cast<double>(found);
}
BENCHMARK(BM_AnalyzerWalk)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FindSizeOver100M(benchmark::State &state) {
  const QString root = tree().path();
  qsizetype found = 0;
  for (auto _ : state) {
    QProcess find;
    find.start(QStringLiteral("/usr/bin/find"), {root, QStringLiteral("-type"), QStringLiteral("f"),
                                                 QStringLiteral("-size"), QStringLiteral("+100M")});
    find.waitForFinished(-1);
    // find prints one path per line, so the newline count is the file count, 5 on this tree.
    found = find.readAllStandardOutput().count('\n');
  }
  state.counters["large_files"] = static_cast<double>(found);
}
BENCHMARK(BM_FindSizeOver100M)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
