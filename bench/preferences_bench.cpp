#include "platform/json_file_preferences.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Every sample saves the history, and every save rewrites the whole settings
// file; this measures that write with settings of a realistic size.
static void BM_PreferencesSaveWithFullHistory(benchmark::State &state) {
  QTemporaryDir dir;
  JsonFilePreferences preferences(dir.filePath("preferences.json"));
  for (int i = 0; i < 24; ++i)
    preferences.setValue(QStringLiteral("Tarnwick.setting%1").arg(i), i % 2 == 0);
  preferences.setValue("Tarnwick.activityLog", QByteArray(80 * 200, 'a'));
  QByteArray history(static_cast<qsizetype>(state.range(0)), 'h');
  for (auto _ : state) {
    history[0] = static_cast<char>('a' + state.iterations() % 26);
    preferences.setValue("Tarnwick.history", history);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PreferencesSaveWithFullHistory)->Arg(720 * 160)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
