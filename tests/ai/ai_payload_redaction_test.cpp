/*
 * Checks that with redaction on, the copied AI preview and the chat and analysis requests carry
 * none of the marked strings and still keep chosen fragments, and that redactedFreeText and
 * redactedProcessName shorten paths as expected. A LocalHttpServer stands in for the AI endpoint
 * and records each request body, while MonitorDoubles supplies the clipboard, secrets and
 * preferences. The monitor is filled with local and remote processes, activity lines and an
 * earlier chat answer, all holding marked details.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/report_redaction.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// With "Redact process details" on, the payload keeps the confirmation's
// promise in every line: no process number, process path or folder under a
// home folder leaves, in the analysis, the chat or the copied preview.

namespace {

// One number serves as the local and remote process number and appears in activity text and chat,
// so a single mark covers all of them.
const QString kPid = QStringLiteral("731946");
const QString kHome = QStringLiteral("/nonexistent/tarnwick-test-home"); // MonitorDoubles' home
// Used as the remote top CPU tool, top memory tool and process path, which the report must reduce
// to "tool".
const QString kRemoteTool = QStringLiteral("/Users/marked-user/Projects/secret-project/bin/tool");
// None of these may leave the machine.
const QStringList kMarks{kPid, QStringLiteral("marked-user"), QStringLiteral("secret-project"),
                         QStringLiteral("tarnwick-test-home"), QStringLiteral("100.64.0.7")};

// Takes the text of the first input item; if the body has another shape this gives an empty
// string, so the kept-fragment checks below fail rather than pass silently.
QString promptOf(const RecordedRequest &request) {
  return QJsonDocument::fromJson(request.body)["input"][0]["content"].toString();
}

TEST(AIPayloadRedaction, NoMarkedDetailLeavesInAnyRequestOrThePreview) {
  LocalHttpServer server;
  // The output text is itself JSON with a summary, so the analysis reply parses.
  server.setReply(CannedReply{200, "OK", {}, R"({"output_text":"{\"summary\":\"ok\"}"})"});
  MonitorDoubles doubles;
  doubles.openAI = std::make_shared<OpenAIClient>(server.baseUrl(), 5s);
  // The key is saved before the monitor is built, so its start-up check can find it.
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-redaction");
  SystemMonitor monitor(doubles.services());
  QCoreApplication::sendPostedEvents(); // the start-up check for the key
  // Nothing here turns redaction on, so this holds only if the setting starts on.
  ASSERT_TRUE(monitor.aiRedactProcessDetails());
  // With the preview off, both calls below are expected to reach the server, giving exactly two
  // requests.
  monitor.setAIRequirePreview(false);
  monitor.assignSshUsername(QStringLiteral("kept-ssh-user"));

  // Expected to become "redacted" for the number and "stress-ng" for the path.
  monitor.assignSnapshot(SystemSnapshot(
      MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, 40.0), DiskSnapshot(500.0, 100.0), 20.0,
      {ProcessSample(kPid.toLongLong(), 30.0, 5.0, 800.0,
                     "/home/marked-user/Projects/secret-project/bin/stress-ng", "--cpu 4")},
      {AppImpact("Stress Tools", 1, 30.0, 800.0, kPid.toLongLong(), 0)}, "warn", 1000.0));
  // The host address appears both as the host and inside the note text; 2048.6 MB is expected as
  // 2049MB.
  monitor.assignRemoteHealth(
      {RemoteHealth("studio-id", "studio", "100.64.0.7", true, RemoteHealth::Status::reachable,
                    23.9, 61.2, QString("14.5"), kRemoteTool, kRemoteTool,
                    {RemoteProcess(kPid.toLongLong(), 23.9, 2048.6, kRemoteTool)}, {}, "Healthy",
                    "Quiet", "Add the key, then retry 100.64.0.7.", 1000.0)});
  monitor.recordActivity("Action", "Asked process " + kPid + " to quit.");
  // Both the "PID:" and "pid=" forms must be redacted.
  monitor.recordActivity("Action", "Refused PID: " + kPid + " and pid=" + kPid + ".");
  // A path under the home folder is cut to its file name while the sentence's final period stays.
  monitor.recordActivity("Action", "Exported diagnostics to " + kHome +
                                       "/Documents/Tarnwick Reports/Tarnwick-Diagnostics-1.txt.");
  // Both the absolute home path and the ~ form are cut to their file names.
  monitor.recordActivity("Action", "Moved /home/marked-user/secret-project/a.bin to the Trash "
                                   "(~/secret-project/b.bin).");
  // An earlier answer of Tarnwick's own that named the operation target.
  monitor.assignAiChatMessages({AIChatMessage(
      QUuid::createUuid(), "Tarnwick",
      "The selected target is stress-ng: PID " + kPid + " in /root/secret-project/run.", 10.0)});

  // Taken before any request, from the same state both requests use.
  monitor.copyAIPayloadPreview();
  const QString preview = doubles.clipboard->text();
  // The chat is sent first and the analysis second, which fixes the order of the recorded
  // requests.
  monitor.askAIChat("What is slow?");
  settleStore(monitor, 1);
  monitor.analyzeWithAI();
  settleStore(monitor, 1);

  const QList<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2);
  const QString chat = promptOf(requests[0]);
  const QString analysis = promptOf(requests[1]);
  // These checks confirm that each prompt is of the expected kind before the shared checks run.
  ASSERT_TRUE(chat.contains("Current diagnostics:\n"));
  ASSERT_TRUE(analysis.contains("Tarnwick report - "));
  for (const QString &sent : {preview, chat, analysis}) {
    for (const QString &mark : kMarks)
      EXPECT_FALSE(sent.contains(mark)) << mark.toStdString() << " in:\n" << sent.toStdString();
    // What the redacted report keeps on purpose.
    for (const char *kept :
         {"SSH user: kept-ssh-user", "redacted\t30.0% CPU\t800 MB\tstress-ng",
          "\tTop CPU tool\tTop Memory tool\t", "Processes tool 23.9%/2049MB",
          "Asked process redacted to quit.", "Refused PID: redacted and pid=redacted.",
          "Exported diagnostics to Tarnwick-Diagnostics-1.txt.",
          "Moved a.bin to the Trash (b.bin)."})
      EXPECT_TRUE(sent.contains(QLatin1String(kept))) << kept << " in:\n" << sent.toStdString();
  }
  // Earlier chat answers are redacted too, with a path under /root cut to its last component.
  EXPECT_TRUE(chat.contains("Tarnwick: The selected target is stress-ng: PID redacted in run."));
  // Only the AI payload is redacted: the user's own report keeps everything.
  EXPECT_TRUE(monitor.buildReport(false)->contains("Asked process " + kPid + " to quit."));
}

TEST(AIPayloadRedaction, HomePathsKeepTheirLastComponentWhereverTheyStand) {
  struct Case {
    const char *text;
    const char *redacted;
  };
  // Covers a trailing period, tab and quote ending a path; a bare home folder and /homework left
  // alone; a path outside home kept; "process 12" redacted but "3 processes" not; and the test
  // home itself.
  const QList<Case> cases = {
      {"Saved /home/ann/My Files/report final.txt.", "Saved report final.txt."},
      {"/Users/bob/a/b\tnext /var/home/cy/x/y", "b\tnext y"},
      {"from ~/x/y.txt to /root/z/w.txt", "from y.txt to w.txt"},
      {"(\"/home/ann/k.txt\")", "(\"k.txt\")"},
      {"the folder /home/ann stays, /homework/a/b too",
       "the folder /home/ann stays, /homework/a/b too"},
      {"/usr/bin/stress-ng and process 12 of 3 processes",
       "/usr/bin/stress-ng and process redacted of 3 processes"},
      {"/nonexistent/tarnwick-test-home/Documents/r.txt", "r.txt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(redactedFreeText(QString::fromUtf8(c.text), kHome), QString::fromUtf8(c.redacted));
  }
  // Only the last path component is kept, spaces included.
  EXPECT_EQ(redactedProcessName("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"),
            "Google Chrome");
}

} // namespace
