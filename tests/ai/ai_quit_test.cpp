#include "ai/flooding_reply_server.h"
#include "ai/keyed_ai_store.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/local_http_server.h"
#include "support/store_steps.h"

#include <QTest>
#include <gtest/gtest.h>

// Quit ends an AI request in flight at once, however the server behaves, and
// nothing of it reaches the store or its log afterwards.

namespace {

// One server kind per case; each says once the request is in its hands.
struct Server {
  std::unique_ptr<LocalHttpServer> canned;
  std::unique_ptr<FloodingReplyServer> flooding;

  QUrl baseUrl() const { return canned ? canned->baseUrl() : flooding->baseUrl(); }
  bool reached() const {
    return canned ? !canned->requests().isEmpty() : flooding->bytesSent() > 0;
  }
};

Server answeringAfter(int milliseconds) {
  Server server;
  server.canned = std::make_unique<LocalHttpServer>();
  CannedReply reply{200, "OK", {}, R"({"output_text":"{\"summary\":\"late\"}"})"};
  reply.delayMilliseconds = milliseconds;
  server.canned->setReply(reply);
  return server;
}

Server trickling() {
  Server server;
  // A byte every 10 ms: the reply keeps coming and never ends.
  server.flooding = std::make_unique<FloodingReplyServer>(1);
  return server;
}

} // namespace

TEST(AIQuit, QuitEndsEveryRequestInFlightAtOnceAndLeavesNothingBehind) {
  struct Request {
    const char *name;
    std::function<void(SystemMonitor &)> start;
    std::function<bool(const SystemMonitor &)> busy;
  };
  struct Behaviour {
    const char *name;
    std::function<Server()> make;
  };
  const Request requests[] = {
      {"analysis", [](SystemMonitor &m) { m.analyzeWithAI(); },
       [](const SystemMonitor &m) { return m.aiBusy(); }},
      {"chat", [](SystemMonitor &m) { m.askAIChat("why is it slow?"); },
       [](const SystemMonitor &m) { return m.aiChatBusy(); }},
  };
  const Behaviour behaviours[] = {
      {"never answers", [] { return answeringAfter(10 * 60 * 1000); }},
      {"trickles", trickling},
      {"answers after 6 s", [] { return answeringAfter(6000); }},
  };
  for (const Request &request : requests) {
    for (const Behaviour &behaviour : behaviours) {
      SCOPED_TRACE(std::string(request.name) + ", " + behaviour.name);
      const Server server = behaviour.make();
      MonitorDoubles doubles;
      // The default wait: far longer than the quit may take.
      auto monitor = storeWithAIKey(doubles, server.baseUrl());

      request.start(*monitor);
      ASSERT_TRUE(request.busy(*monitor));
      const QStringList logged = eventDetails(*monitor);
      ASSERT_TRUE(QTest::qWaitFor([&] { return server.reached(); }, 10000));

      // Far under the bound the store's end allows, and safe on a loaded
      // machine; a worker left waiting would make it false.
      ASSERT_TRUE(monitor->shutDownBackgroundWork(2000));
      QTest::qWait(50);
      // A request stopped at quit is no failure to fall back from.
      EXPECT_EQ(eventDetails(*monitor), logged);
      monitor.reset();
      // Whatever the transfer thread still does touches no store.
      QTest::qWait(50);
    }
  }
}
