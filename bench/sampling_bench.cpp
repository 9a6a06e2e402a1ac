// Costs of one local sampling pass: parsing what the commands print, and one
// whole pass against this machine.

#include "sampling/memory_page_counts.h"
#include "sampling/ps_output_parser.h"
#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"
#include "sampling/vm_stat_parser.h"

#include <benchmark/benchmark.h>

namespace {

// Builds rows in a ps-like column layout: a PID right-aligned to width 5, two one-decimal figures,
// a number, then a command path with spaces in it. Row 0 reads "    1   0.0   0.0    4096
// /Applications/App Number 0.app/Contents/MacOS/App Helper". The moduli 997 and 113 vary the
// figures, so row 150 carries 15.0 and 3.7.
QString psOutput(int rows) {
  QString text;
  for (int row = 0; row < rows; ++row) {
    text +=
        QStringLiteral("%1 %2  %3 %4 /Applications/App Number %5.app/Contents/MacOS/App Helper\n")
            .arg(row + 1, 5)
            .arg(QString::number((row % 997) / 10.0, 'f', 1), 5)
            .arg(QString::number((row % 113) / 10.0, 'f', 1), 4)
            .arg(4096 + row * 37, 7)
            .arg(row % 40);
  }
  return text;
}

// A fixed vm_stat-style text: a header line naming the page size, then one "label: count." line
// per counter, one of them with a quoted label.
const char kVmStat[] = "Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
                       "Pages free:                              100000.\n"
                       "Pages active:                            300000.\n"
                       "Pages inactive:                          290000.\n"
                       "Pages speculative:                        20000.\n"
                       "Pages throttled:                              0.\n"
                       "Pages wired down:                        150000.\n"
                       "Pages purgeable:                           8412.\n"
                       "\"Translation faults\":                 912374650.\n"
                       "Pages copy-on-write:                   17237408.\n"
                       "Pages zero filled:                    403172833.\n"
                       "Pages reactivated:                      5531982.\n"
                       "Pages purged:                           1874529.\n"
                       "File-backed pages:                       201392.\n"
                       "Anonymous pages:                         408608.\n"
                       "Pages stored in compressor:              181230.\n"
                       "Pages occupied by compressor:             50000.\n"
                       "Decompressions:                         3920122.\n"
                       "Compressions:                           6081342.\n"
                       "Pageins:                               21307791.\n"
                       "Pageouts:                                106133.\n"
                       "Swapins:                                      0.\n"
                       "Swapouts:                                     0.\n";

// The text is built once, before the loop, so only the parse of 2,000 rows is timed.
void parsePs2000Rows(benchmark::State &state) {
  const QString output = psOutput(2000);
  for (auto _ : state)
    benchmark::DoNotOptimize(parsePsOutput(output));
}
BENCHMARK(parsePs2000Rows);

void parseVmStat(benchmark::State &state) {
  const QString output = QString::fromUtf8(kVmStat);
  for (auto _ : state)
    benchmark::DoNotOptimize(memorySnapshotFromPages(memoryPagesFromVmStat(17179869184.0, output)));
}
BENCHMARK(parseVmStat);

// Processes, memory, home volume and CPU, as one sampling pass reads them.
void fullLocalSample(benchmark::State &state) {
  // Each iteration reads the live machine, so its times depend on what else is running. It reports
  // in milliseconds, while the two parse benchmarks use the default unit.
  const VannicSystemMetricsReader reader;
  SystemCPULoadReader cpu;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.sampleProcesses());
    benchmark::DoNotOptimize(reader.readMemoryMetrics());
    benchmark::DoNotOptimize(reader.homeVolumeCapacityGB());
    benchmark::DoNotOptimize(cpu.sample());
  }
}
BENCHMARK(fullLocalSample)->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's own main runs the benchmarks registered above, and no Qt application object
// is created here.
BENCHMARK_MAIN();
