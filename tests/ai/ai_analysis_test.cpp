/*
 * Tests the monitor's AI analysis path against doubles: turning a model reply into a summary and
 * typed action suggestions, sending diagnostics to a local HTTP server that returns a canned
 * reply, falling back to on-device sentences when the request fails or no key is saved, asking for
 * confirmation before sending, and building capped rule drafts. Each test builds an AnalysisStore,
 * creates or drives the SystemMonitor through its assign and action methods, calls settle() so
 * asynchronous replies land, then checks insight text, actions, events and stored preferences.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The fixed start of the insight after a failed paid request. Tests check it only as a prefix
// because the on-device sentences follow it.
const QString kFallbackPrefix = QStringLiteral(
    "Paid AI is currently unavailable, so Tarnwick used on-device analysis instead. ");

// Builds a sample with one process (pid 4242, path ending in stress-ng) and one app group, "Stress
// Tools", tied to that pid. The parameters let a test move memory pressure, CPU load, free disk
// and the group's memory across thresholds. The defaults (40%, 20%, 120 GB, 900 MB) stay below the
// thresholds these tests set.
SystemSnapshot mac(double pressure = 40.0, double cpu = 20.0, double freeGB = 120.0,
                   double groupMB = 900.0) {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, pressure),
                        DiskSnapshot(500.0, freeGB), cpu,
                        {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, groupMB, 4242, 0)}, "warn", 1000.0);
}

// Wraps text as a compact JSON body with the answer under "output_text", the shape the client
// reads from the server.
QByteArray reply(const QString &text) {
  return QJsonDocument(QJsonObject{{"output_text", text}}).toJson(QJsonDocument::Compact);
}

// A store on doubles, with a saved key and a local server when asked.
struct AnalysisStore {
  // Holds the clock, secrets, preferences and clipboard doubles that the monitor is built on.
  MonitorDoubles doubles;
  // Null unless a canned reply was given. Without it the doubles keep their own client and no key
  // is saved, so analysis takes the on-device path.
  std::unique_ptr<LocalHttpServer> server;
  std::unique_ptr<SystemMonitor> monitor;

  // The order matters. The client and key are swapped in and the clock is set to 5000 before the
  // monitor is built, so the monitor sees them from its first moment. The sample is assigned last,
  // after the start-up events have run.
  explicit AnalysisStore(std::optional<CannedReply> canned = std::nullopt) {
    if (canned) {
      server = std::make_unique<LocalHttpServer>();
      server->setReply(*canned);
      doubles.openAI = std::make_shared<OpenAIClient>(server->baseUrl(), 5s);
      doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                            "sk-analysis-test");
    }
    doubles.clock->set(5000.0);
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    // The start-up check for a saved key answers on the next turn.
    QCoreApplication::sendPostedEvents();
    monitor->assignSnapshot(mac());
  }
  // Waits, through the shared helper, for pending requests to answer before a test checks results.
  void settle() { settleStore(*monitor, 1); }
  // Returns the details of the monitor's activity events logged under the given title.
  QStringList events(const QString &title) const { return eventDetails(*monitor, title); }
  // Returns the types of the monitor's current AI suggestions, in order, so a test can compare
  // them in one check.
  QStringList types() const {
    QStringList list;
    for (const AIActionSuggestion &s : monitor->aiActions())
      list.append(s.type);
    return list;
  }
};

TEST(AIRecommendationParser, ReadsJsonInProseAndFallsBackToMarkers) {
  struct Case {
    const char *reply;
    const char *summary;
    QStringList types;
  };
  // Cases show the parse order. JSON is found inside surrounding prose. Types are trimmed and
  // lowercased, and "none" is dropped. In the seven-entry case only the first four remaining
  // actions are kept. "diagnosis" stands in when "summary" is missing. An "actions" object, or an
  // array holding a non-object, yields no actions. Without a summary the trimmed reply becomes the
  // summary. Text that does not parse as JSON falls back to "action:" markers. A blank reply gets
  // the placeholder summary.
  const QList<Case> cases = {
      {"Here you go: {\"summary\": \"Chrome is heavy.\", \"actions\": [{\"type\": "
       "\"local_purge\"}]} Hope it helps.",
       "Chrome is heavy.",
       {"local_purge"}},
      {"{\"summary\":\"s\",\"actions\":[{\"type\":\"select_top\"},{\"type\":\" NONE \"},"
       "{\"type\":\"copy_report\"},{\"type\":\"Defrag_Disk\"},{\"type\":\"scan_remote\"},"
       "{\"type\":\"export_diagnostics\"},{\"type\":\"local_purge\"}]}",
       "s",
       {"select_top", "copy_report", "defrag_disk", "scan_remote"}},
      {"{\"diagnosis\":\"d\",\"actions\":{\"type\":\"select_top\"}}", "d", {}},
      {"{\"summary\":\"\",\"actions\":[{\"type\":\"select_top\"}, 3]}", "", {}},
      {"  {\"actions\":[]}\n", "{\"actions\":[]}", {}},
      {"\n I suggest ACTION: Select_Top, then action: local_purge.\n",
       "I suggest ACTION: Select_Top, then action: local_purge.",
       {"local_purge"}},
      {"action: scan_remote {not json}", "action: scan_remote {not json}", {"scan_remote"}},
      {"Nothing to do.", "Nothing to do.", {}},
      {" \n ", "AI analysis returned no summary.", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    const SystemMonitor::AIRecommendation parsed = SystemMonitor::parseAIRecommendation(c.reply);
    EXPECT_EQ(parsed.summary, QString(c.summary));
    QStringList types;
    for (const AIActionSuggestion &s : parsed.actions)
      types.append(s.type);
    EXPECT_EQ(types, c.types);
  }

  const auto single = [](const char *text) {
    return SystemMonitor::parseAIRecommendation(text).actions.value(0);
  };
  // A known type with no other fields gets that type's fixed title, a generic detail and "low"
  // risk.
  const AIActionSuggestion defaults = single("{\"actions\":[{\"type\":\"local_purge\"}]}");
  EXPECT_EQ(defaults.title, "Purge reclaimable file caches");
  EXPECT_EQ(defaults.detail, "Recommended by AI analysis.");
  EXPECT_EQ(defaults.risk, "low");
  // An unknown type is kept as it was sent, trimmed and lowercased. Its empty title stays empty,
  // and its risk is lowercased but not trimmed, so " MEDIUM" becomes " medium".
  const AIActionSuggestion invented =
      single("{\"actions\":[{\"type\":\" Defrag \",\"title\":\"\",\"detail\":\"d\",\"risk\":\" "
             "MEDIUM\"}]}");
  EXPECT_EQ(invented.type, "defrag");
  EXPECT_EQ(invented.title, "");
  EXPECT_EQ(invented.risk, " medium");
  // An unknown type with no title at all gets the generic review title.
  EXPECT_EQ(single("{\"actions\":[{\"type\":\"defrag\"}]}").title, "Review recommendation");
  // A marker match gets the known title, plus a detail that says it was parsed from prose.
  const AIActionSuggestion marked = single("ACTION: SELECT_TOP");
  EXPECT_EQ(marked.title, "Select the top app");
  EXPECT_EQ(marked.detail, "Parsed from the AI recommendation.");
}

TEST(AIAnalysis, AppliesTheModelsReply) {
  const QString text =
      "Sure. {\"summary\":\"Stress Tools holds memory.\",\"actions\":["
      "{\"type\":\"select_top\",\"title\":\"Look at it\",\"detail\":\"Review first.\"},"
      "{\"type\":\"none\"},{\"type\":\"tidy_up\"}]} Done.";
  AnalysisStore store(CannedReply{200, "OK", {}, reply(text)});
  SystemMonitor &monitor = *store.monitor;
  // With preview off the call sends at once instead of asking for confirmation. With safe actions
  // on, the safe suggestion is run when the reply arrives.
  monitor.assignAiRequirePreview(false);
  monitor.assignAiSafeActionsEnabled(true);
  // Built from the same payload and the system name reported by the doubles, so it must match the
  // prompt the server receives word for word.
  const QString prompt =
      SystemMonitor::analysisPrompt(*monitor.aiPayload(), "Tarnwick Test Linux 1.0");

  monitor.analyzeWithAI();
  // Busy is set and the waiting text is shown before any reply arrives.
  EXPECT_TRUE(monitor.aiBusy());
  EXPECT_EQ(monitor.aiInsight(), "Asking OpenAI for a performance recommendation...");
  monitor.analyzeWithAI(); // ignored while the first is under way
  // The flag was captured when the request started.
  monitor.assignAiSafeActionsEnabled(false);
  store.settle();

  // The second analyzeWithAI call sent nothing, so the server saw exactly one request.
  ASSERT_EQ(store.server->requests().size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(store.server->requests()[0].body).object();
  EXPECT_EQ(body.value("input").toArray().first().toObject().value("content").toString(), prompt);
  EXPECT_FALSE(monitor.aiBusy());
  EXPECT_EQ(monitor.aiInsight(), "Stress Tools holds memory.");
  // "none" is dropped. The unknown "tidy_up" is kept with the generic title because it sent none.
  EXPECT_EQ(store.types(), (QStringList{"select_top", "tidy_up"}));
  EXPECT_EQ(monitor.aiActions()[1].title, "Review recommendation");
  EXPECT_EQ(store.events("AI"), QStringList{"Stress Tools holds memory."});
  // The safe action ran the selection.
  EXPECT_EQ(monitor.approvedAIActionIDs(), IdentifierSet{monitor.aiActions()[0].id});
  EXPECT_EQ(monitor.lastAction(), "Selected the heaviest process inside Stress Tools.");
  // The default sample (40% pressure, 900 MB group, no remotes) sets off no built-in draft, so the
  // one draft comes from the titled suggestion. Its detail becomes the draft's action.
  ASSERT_EQ(monitor.aiRuleDrafts().size(), 1);
  EXPECT_EQ(monitor.aiRuleDrafts()[0].title, "AI pattern: Look at it");
  EXPECT_EQ(monitor.aiRuleDrafts()[0].action, "Review first.");
}

TEST(AIAnalysis, AFailedRequestFallsBackOnTheDevice) {
  AnalysisStore store(CannedReply{503, "Service Unavailable", {}, "busy"});
  SystemMonitor &monitor = *store.monitor;
  monitor.assignAiRequirePreview(false);
  monitor.assignAiActions({AIActionSuggestion("select_top", "t", "d", "low")});

  monitor.analyzeWithAI();
  // Old suggestions are cleared as soon as the request starts, not when it ends.
  EXPECT_TRUE(monitor.aiActions().isEmpty());
  store.settle();

  EXPECT_FALSE(monitor.aiBusy());
  EXPECT_TRUE(monitor.aiActions().isEmpty());
  // The on-device text follows the fixed prefix. The whole text is printed on failure to help
  // diagnosis.
  EXPECT_TRUE(monitor.aiInsight().startsWith(kFallbackPrefix)) << monitor.aiInsight().toStdString();
  EXPECT_EQ(store.events("Local Analysis").last(),
            "Paid AI was unavailable; used on-device guidance instead.");
  EXPECT_EQ(monitor.lastAction(), "Completed on-device fallback analysis.");
  // A failed request yields no suggestions, so no rule drafts are made.
  EXPECT_TRUE(monitor.aiRuleDrafts().isEmpty());
}

// Preview is on by default, so analyzing asks first, and that question replaces any confirmation
// already waiting.
TEST(AIAnalysis, ThePreviewAsksFirstAndReplacesAPendingRequest) {
  AnalysisStore store(CannedReply{200, "OK", {}, reply("{\"summary\":\"ok\"}")});
  SystemMonitor &monitor = *store.monitor;
  const ConfirmationRequest quit("Quit x?", "m", "Quit Process", "local_quit_process", std::nullopt,
                                 4242);
  monitor.assignPendingConfirmation(quit);
  const QList<ActivityEvent> before = monitor.activityLog();

  monitor.analyzeWithAI();

  ASSERT_TRUE(monitor.pendingConfirmation());
  const ConfirmationRequest &asked = *monitor.pendingConfirmation();
  EXPECT_NE(asked.id, quit.id);
  EXPECT_EQ(asked.title, "Send diagnostics to OpenAI?");
  EXPECT_EQ(asked.message, "Tarnwick will send the current diagnostics report to OpenAI for "
                           "analysis. API keys are never included. Process details are redacted.");
  EXPECT_EQ(asked.confirmTitle, "Analyze");
  EXPECT_EQ(asked.kind, "ai_analyze");
  EXPECT_FALSE(asked.hostName || asked.pid);
  EXPECT_EQ(monitor.activityLog(), before); // the quit request went unlogged
  // Nothing is sent while the confirmation waits.
  store.settle();
  EXPECT_TRUE(store.server->requests().isEmpty());

  // The confirmation message reflects the redaction switch at the moment of asking.
  monitor.assignAiRedactProcessDetails(false);
  monitor.analyzeWithAI();
  EXPECT_TRUE(monitor.pendingConfirmation()->message.endsWith("Process details are included."));
  monitor.confirmPendingAction();
  store.settle();
  EXPECT_EQ(store.server->requests().size(), 1);
  EXPECT_EQ(monitor.aiInsight(), "ok");

  // With no sample, analyzing neither asks nor sends. It only sets a short notice, which differs
  // from the on-device notice checked near the end of the next test.
  monitor.assignSnapshot(std::nullopt);
  monitor.analyzeWithAI();
  EXPECT_FALSE(monitor.pendingConfirmation());
  EXPECT_EQ(monitor.aiInsight(), "No diagnostic sample is available yet.");
}

TEST(OnDeviceAnalysis, WritesThreeSentences) {
  struct Case {
    SystemSnapshot sample;
    double minimumFreeGB;
    const char *text;
  };
  SystemSnapshot anonymous = mac(82.0, 82.0);
  anonymous.appImpacts.clear();
  SystemSnapshot empty = anonymous;
  empty.topProcesses.clear();
  // With the threshold at 82 and the values shown rounded: case 1 reaches 82%, so it takes the
  // high branches, and 19.96 GB prints as 20.0 but is below the 20.0 minimum. In case 2, 81.5 and
  // 81.99 are below 82 yet print as 82%, and 20.0 is below 20.9. In case 3 CPU 2.5 prints as 3%,
  // and 20.0 free is not below 20.0. In case 4 there are no groups, so the process name is used,
  // and 12.7 prints as 12. In case 5 neither groups nor processes exist, so generic wording is
  // used.
  const QList<Case> cases = {
      {mac(82.0, 82.0, 19.96), 20.0,
       "Memory pressure is 82%. Review Stress Tools before quitting anything. CPU load is high at "
       "82%. Inspect stress-ng in Processes. Only 20.0 GB is free. Run Storage Analyzer and review "
       "large files for backup or removal."},
      {mac(81.5, 81.99, 20.0), 20.9,
       "Memory pressure is manageable at 82%. CPU load is below your warning threshold at 82%. "
       "Only 20.0 GB is free. Run Storage Analyzer and review large files for backup or removal."},
      {mac(10.0, 2.5, 20.0), 20.0,
       "Memory pressure is manageable at 10%. CPU load is below your warning threshold at 3%. "
       "Disk free space is above your 20 GB safety threshold."},
      {anonymous, 12.7,
       "Memory pressure is 82%. Review stress-ng before quitting anything. CPU load is high at "
       "82%. "
       "Inspect stress-ng in Processes. Disk free space is above your 12 GB safety threshold."},
      {empty, 12.0,
       "Memory pressure is 82%. Review the top process before quitting anything. CPU load is high "
       "at 82%. Inspect the top CPU process in Processes. Disk free space is above your 12 GB "
       "safety threshold."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    AnalysisStore store;
    SystemMonitor &monitor = *store.monitor;
    monitor.assignWarningThreshold(82.0);
    monitor.assignSnapshot(c.sample);
    monitor.assignDiskMinimumFreeGB(c.minimumFreeGB);
    // Seeds a suggestion and its approval so the test can show that on-device analysis clears
    // both.
    monitor.assignAiActions({AIActionSuggestion("select_top", "t", "d", "low")});
    monitor.assignApprovedAIActionIDs({monitor.aiActions()[0].id});

    monitor.analyzeWithAI(); // no key saved

    // The insight adds an "On-device analysis: " label that the logged event detail leaves out.
    EXPECT_EQ(monitor.aiInsight(), QStringLiteral("On-device analysis: ") + c.text);
    EXPECT_TRUE(monitor.aiActions().isEmpty());
    EXPECT_TRUE(monitor.approvedAIActionIDs().isEmpty());
    EXPECT_EQ(store.events("Local Analysis"), QStringList{c.text});
    EXPECT_EQ(store.events("Action"), QStringList{"Completed on-device analysis."});
  }

  // With no sample the on-device path stops early: suggestions stay and nothing is logged.
  AnalysisStore bare;
  bare.monitor->assignSnapshot(std::nullopt);
  bare.monitor->assignAiActions({AIActionSuggestion("select_top", "t", "d", "low")});
  bare.monitor->analyzeWithAI();
  EXPECT_EQ(bare.monitor->aiInsight(),
            "No diagnostic sample is available yet. Refresh once, then analyze again.");
  EXPECT_EQ(bare.monitor->aiActions().size(), 1);
  EXPECT_TRUE(bare.monitor->activityLog().isEmpty());
}

TEST(AIRuleDrafts, ProposeOncePerTitleAndKeepTwelve) {
  AnalysisStore store;
  SystemMonitor &monitor = *store.monitor;
  const auto titles = [&] {
    QStringList list;
    for (const AIRuleDraft &draft : monitor.aiRuleDrafts())
      list.append(draft.title);
    return list;
  };
  // The trigger text shows 82.9 as 82%, so the threshold is shown without rounding up.
  monitor.assignWarningThreshold(82.9);

  // Pressure is below the threshold, the 2999.9 MB group does not set off the growth draft, and
  // there are no suggestions. So nothing is made and nothing is written to preferences.
  monitor.assignSnapshot(mac(40.0, 20.0, 120.0, 2999.9));
  monitor.generateAIRuleDrafts({});
  EXPECT_TRUE(monitor.aiRuleDrafts().isEmpty());
  EXPECT_FALSE(store.doubles.preferences->contains(SystemMonitor::aiRuleDraftsKey()));

  // Pressure equals the threshold, and 3072 MB shows as 3.0 GB. A reachable remote during pressure
  // adds the remote-scan draft.
  monitor.assignSnapshot(mac(82.9, 20.0, 120.0, 3072.0));
  monitor.assignRemoteHealth(
      {RemoteHealth("s", "studio", "", true, RemoteHealth::Status::reachable, 1, 1, std::nullopt,
                    std::nullopt, std::nullopt, {}, {}, "", "", "", 0)});
  const QList<AIActionSuggestion> suggestions = {
      AIActionSuggestion("scan_remote", "Scan", "Compare load.", "medium"),
      AIActionSuggestion("copy_report", "Copy", "c", "low"),
      AIActionSuggestion("select_top", "Third", "t", "low")};
  // Calling twice with the same input adds nothing new, because a title is proposed once only. Of
  // the three suggestions, only "Scan" becomes an AI pattern draft here.
  monitor.generateAIRuleDrafts(suggestions);
  monitor.generateAIRuleDrafts(suggestions);

  EXPECT_EQ(titles(),
            (QStringList{"Warn on sustained memory pressure", "Watch Stress Tools memory growth",
                         "Scan remotes during local pressure", "AI pattern: Scan"}));
  const QList<AIRuleDraft> drafts = monitor.aiRuleDrafts();
  EXPECT_EQ(drafts[0].trigger, "Memory pressure stays above 82% for several samples");
  EXPECT_EQ(drafts[1].trigger, "Stress Tools uses more than 3.0 GB again");
  EXPECT_EQ(drafts[1].action, "Warn and open Optimize with Stress Tools selected");
  EXPECT_EQ(drafts[2].trigger, "This Mac crosses 82% CPU or memory pressure");
  EXPECT_EQ(drafts[3].risk, "medium");
  EXPECT_EQ(drafts[3].action, "Compare load.");
  for (const AIRuleDraft &draft : drafts)
    EXPECT_FALSE(draft.enabled);

  // Four drafts plus eight more reach the cap of 12 with the oldest still first. The ninth pushes
  // out the oldest, so the list keeps the newest 12 in order.
  for (int n = 0; n < 8; ++n)
    monitor.generateAIRuleDrafts(
        {AIActionSuggestion("select_top", QStringLiteral("P%1").arg(n), "d", "low")});
  EXPECT_EQ(titles().size(), 12);
  EXPECT_EQ(titles().first(), "Warn on sustained memory pressure");
  monitor.generateAIRuleDrafts({AIActionSuggestion("select_top", "P8", "d", "low")});
  EXPECT_EQ(titles().size(), 12);
  EXPECT_EQ(titles().first(), "Watch Stress Tools memory growth");
  EXPECT_EQ(titles().last(), "AI pattern: P8");
  // The stored preference decodes to the same list as the monitor holds.
  EXPECT_EQ(decodeAIRuleDrafts(
                store.doubles.preferences->value(SystemMonitor::aiRuleDraftsKey()).toByteArray()),
            std::optional(monitor.aiRuleDrafts()));

  // A copy of the draft is used, so toggling finds the draft in the list by matching rather than
  // by reference. Each toggle flips it and saves the list.
  const AIRuleDraft target = monitor.aiRuleDrafts()[2];
  monitor.toggleAIRuleDraft(target);
  EXPECT_TRUE(monitor.aiRuleDrafts()[2].enabled);
  EXPECT_EQ(monitor.lastAction(), "Enabled AI rule draft: " + target.title + ".");
  monitor.toggleAIRuleDraft(target);
  EXPECT_EQ(monitor.lastAction(), "Disabled AI rule draft: " + target.title + ".");
  EXPECT_FALSE(decodeAIRuleDrafts(
                   store.doubles.preferences->value(SystemMonitor::aiRuleDraftsKey()).toByteArray())
                   ->at(2)
                   .enabled);
  // A draft not in the list changes nothing, so the last action still shows the previous toggle.
  monitor.toggleAIRuleDraft(AIRuleDraft("gone", "t", "a", "low"));
  EXPECT_EQ(monitor.lastAction(), "Disabled AI rule draft: " + target.title + ".");
}

} // namespace
