/*
 * Tests for the chat workspace: how the context tiles are formatted, how a message's time is
 * formatted, and how the chat page behaves inside a real main window backed by a test-double
 * store. Each page test builds a ChatHarness, pushes state through the monitor's assign methods,
 * and then either checks widgets found by object name or sends keys and clicks and checks what
 * reached the store. Tests that change the default locale set it back to US English, so later
 * tests format numbers the same way. Layout tests resize the window and use layout_checks to
 * settle, screenshot and find cut or overlapping parts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/card_summary.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/chat_message_row.h"
#include "ui/workspaces/chat_page.h"

namespace {

// One fixed instant serves as the harness clock, the snapshot sample time and the default message
// date, so no result depends on the wall clock.
constexpr double kNow = 800000000.0;

// Only CPU, pressure and app groups vary between calls. The fixed memory figures are what the tile
// test expects to read as "12.3 GB used of 32.0 GB".
SystemSnapshot snapshotWith(double cpu, double pressure, QList<AppImpact> groups = {}) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = cpu;
  snapshot.memory = MemorySnapshot(32, 12.34, 4, 2, 1, pressure);
  snapshot.disk = DiskSnapshot(500, 120);
  snapshot.appImpacts = std::move(groups);
  snapshot.sampledAt = kNow;
  return snapshot;
}

// Each call takes a fresh random id, so two messages with the same role and text are still
// distinct rows, since the page looks up rows by id.
AIChatMessage message(const QString &role, const QString &text, double date = kNow) {
  return AIChatMessage(QUuid::createUuid(), role, text, date);
}

// The real window on the chat route of a store fed by test doubles; no
// OpenAI key is stored, so every question is answered on the device at once.
struct ChatHarness : WindowHarness {
  ChatHarness() : WindowHarness(kNow) {
    // Shortcuts reach only the active window.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    showRoute(AppRoute::chat, snapshotWith(30, 40));
    layout_checks::settleLayout();
  }
  // qobject_cast yields null if the chat route's page is not a ChatPage, which lets callers assert
  // on it.
  ChatPage *page() const {
    return qobject_cast<ChatPage *>(window->detailPane()->workspacePage(AppRoute::chat));
  }
  // Roles are listed in store order, so comparing against {"You", "Tarnwick"} checks both the
  // count and the order of question and answer.
  QStringList roles() const {
    QStringList roles;
    for (const AIChatMessage &m : monitor->aiChatMessages())
      roles << m.role;
    return roles;
  }
};

// Tile 0 shows memory, tile 1 shows CPU and tile 2 shows privacy. The second argument picks
// Redacted (true) or Detailed (false).
TEST(ChatContextTiles, RoundHalvesAwayAndNameTheTopAppAndPrivacy) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    double pressure;
    double cpu;
    const char *memoryValue;
    const char *cpuValue;
  } rounding[] = {{0.5, 73.5, "1%", "74%"}, {0.49, 0.0, "0%", "0%"}, {99.5, 12.4, "100%", "12%"}};
  for (const auto &c : rounding) {
    SCOPED_TRACE(c.pressure);
    const auto tiles = chatContextTiles(snapshotWith(c.cpu, c.pressure), true);
    EXPECT_EQ(tiles[0].value, c.memoryValue);
    EXPECT_EQ(tiles[1].value, c.cpuValue);
  }

  // With no app groups the CPU detail falls back to a fixed text, and false shows the privacy tile
  // as Detailed.
  const auto none = chatContextTiles(snapshotWith(1, 1), false);
  EXPECT_EQ(none[0].detail, "12.3 GB used of 32.0 GB");
  EXPECT_EQ(none[1].detail, "No top app yet");
  EXPECT_EQ(none[2].value, "Detailed");
  // With two groups, the expected top app is Safari, not Mail.
  const auto some = chatContextTiles(
      snapshotWith(1, 1,
                   {AppImpact("Safari", 3, 20, 900, 7, 0), AppImpact("Mail", 1, 2, 90, 8, 0)}),
      true);
  EXPECT_EQ(some[1].detail, "Top app: Safari");
  EXPECT_EQ(some[2].value, "Redacted");
  EXPECT_EQ(some[2].detail, "Uses your AI payload privacy setting.");

  // A NaN CPU and an infinite pressure must still give a non-empty memory value rather than blank
  // text.
  const auto odd = chatContextTiles(snapshotWith(std::nan(""), INFINITY), true);
  EXPECT_FALSE(odd[0].value.isEmpty()) << "a value that is not finite still shows";

  // Under German the decimal separator turns into a comma. The default is reset afterwards so the
  // page tests that follow see US formatting.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(chatContextTiles(snapshotWith(1, 1), true)[0].detail, "12,3 GB used of 32,0 GB");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ChatPage, WhileBusyTheQuestionsAndSendAreOffButTheFieldStaysEditable) {
  ChatHarness h;
  auto *input = h.find<QLineEdit>("chat.input");
  auto *send = h.find<QPushButton>("chat.send");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(send, nullptr);
  EXPECT_FALSE(h.find("chat.thinking")->isVisibleTo(h.window.get()));

  // The store gets text before the busy flag, so the field is not blank and Send would be on if
  // busy did not turn it off.
  h.monitor->assignAiChatInput(QStringLiteral("Why is memory high?"));
  h.monitor->assignAiChatBusy(true);
  // The count is taken after busy is set, so a later mismatch can only come from a send made while
  // busy.
  const qsizetype before = h.monitor->aiChatMessages().size();

  EXPECT_TRUE(h.find("chat.thinking")->isVisibleTo(h.window.get()));
  EXPECT_FALSE(send->isEnabled());
  for (int i = 1; i <= 4; ++i)
    EXPECT_FALSE(h.find<QPushButton>(QStringLiteral("chat.question.%1").arg(i))->isEnabled()) << i;
  EXPECT_TRUE(input->isEnabled());
  EXPECT_FALSE(input->isReadOnly());

  input->setFocus();
  QTest::keyClicks(input, " more");
  EXPECT_EQ(h.monitor->aiChatInput(), "Why is memory high? more") << "every edit reaches the store";
  // Both plain Return and Ctrl+Return are tried. The 200 ms wait leaves room for the shortcut's
  // delayed click to land if it were going to.
  QTest::keyClick(input, Qt::Key_Return);
  QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
  QTest::qWait(200);
  EXPECT_EQ(h.monitor->aiChatMessages().size(), before) << "nothing is sent while busy";
  EXPECT_EQ(h.monitor->aiChatInput(), "Why is memory high? more");

  // Clearing busy has to restore both Send and the suggested questions without a reload.
  h.monitor->assignAiChatBusy(false);
  EXPECT_FALSE(h.find("chat.thinking")->isVisibleTo(h.window.get()));
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(h.find<QPushButton>("chat.question.1")->isEnabled());
}

TEST(ChatPage, CtrlReturnSendsTheQuestionOnceAndBlankInputKeepsSendOff) {
  ChatHarness h;
  // An empty transcript makes roles() start empty, so the later check counts only messages from
  // this send.
  h.monitor->assignAiChatMessages({});
  layout_checks::settleLayout();
  EXPECT_GE(h.find<QScrollArea>("chat.transcript")->parentWidget()->height(), 420)
      << "an empty transcript keeps its height";
  auto *input = h.find<QLineEdit>("chat.input");
  auto *send = h.find<QPushButton>("chat.send");
  input->setFocus();

  // Whitespace that includes a tab counts as blank, so Send stays off and Return adds nothing.
  QTest::keyClicks(input, "  \t ");
  EXPECT_FALSE(send->isEnabled()) << "blank input";
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(h.monitor->aiChatMessages().isEmpty());

  // Both the widget and the store are cleared, so the new question is not appended to the earlier
  // blanks.
  input->clear();
  h.monitor->assignAiChatInput({});
  QTest::keyClicks(input, "What is slowing this Mac down?");
  EXPECT_TRUE(send->isEnabled());
  QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
  // The shortcut presses Send visibly, which clicks a moment later.
  for (int i = 0; i < 100 && h.roles().isEmpty(); ++i)
    QTest::qWait(10);
  // After the first message appears, this extra wait gives a second, duplicate send time to show
  // up before the roles are compared.
  QTest::qWait(200);

  // Tarnwick is the role of the on-device answer that comes right after the user's question.
  ASSERT_EQ(h.roles(), (QStringList{"You", "Tarnwick"})) << "one question, one answer";
  EXPECT_EQ(h.monitor->aiChatMessages().first().text, "What is slowing this Mac down?");
  EXPECT_EQ(input->text(), "") << "the field follows the store, which cleared it";
  EXPECT_FALSE(send->isEnabled());
}

TEST(ChatPage, ASuggestedQuestionReplacesTypedTextAndIsSent) {
  ChatHarness h;
  h.monitor->assignAiChatMessages({});
  auto *input = h.find<QLineEdit>("chat.input");
  QTest::keyClicks(input, "half typed");
  // Clicking question 3 sends its fixed text in place of the half-typed words and then leaves both
  // the store input and the field empty.
  QTest::mouseClick(h.find<QPushButton>("chat.question.3"), Qt::LeftButton);

  ASSERT_EQ(h.roles(), (QStringList{"You", "Tarnwick"}));
  EXPECT_EQ(h.monitor->aiChatMessages().first().text,
            "What should I review before quitting anything?");
  EXPECT_EQ(h.monitor->aiChatInput(), "");
  EXPECT_EQ(input->text(), "");
}

TEST(ChatPage, SettingsOpensTheSheetOnTheLastChosenTab) {
  ChatHarness h;
  // The tab is chosen before the click, so the test shows that opening the sheet keeps the stored
  // tab instead of resetting it.
  h.monitor->assignSettingsTab(QStringLiteral("Safety"));
  QTest::mouseClick(h.find<QPushButton>("chat.settings"), Qt::LeftButton);
  EXPECT_TRUE(h.monitor->showSettings());
  EXPECT_EQ(h.monitor->settingsTab(), "Safety");
}

TEST(ChatPage, TheTranscriptKeepsItsRowsAndItsScrollPositionAsMessagesArrive) {
  ChatHarness h;
  QList<AIChatMessage> messages;
  for (int i = 0; i < 30; ++i)
    messages << message(i % 2 ? "Tarnwick" : "You", QStringLiteral("Message number %1").arg(i));
  h.monitor->assignAiChatMessages(messages);
  layout_checks::settleLayout();

  auto *transcript = h.find<QScrollArea>("chat.transcript");
  ASSERT_NE(transcript, nullptr);
  EXPECT_GE(transcript->parentWidget()->height(), 420);
  QScrollBar *bar = transcript->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Halfway down is a position that both auto-scroll to the end and a reset to the top would
  // change.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  // The QPointer becomes null when the row widget is deleted, which the final check at the end
  // relies on.
  const QPointer<ChatMessageRow> first = h.page()->messageRow(messages.first().id);
  ASSERT_FALSE(first.isNull());

  messages << message("You", "One more question") << message("Tarnwick", "One more answer");
  h.monitor->assignAiChatMessages(messages);
  layout_checks::settleLayout();

  EXPECT_EQ(bar->value(), position) << "the transcript never scrolls by itself";
  EXPECT_EQ(h.page()->messageRow(messages.first().id), first.data())
      << "an existing bubble survives the refresh";
  const auto rows = h.find("chat.messages")->findChildren<ChatMessageRow *>();
  // Thirty old rows plus two new ones. A count above 32 would mean rows were duplicated on refresh
  // instead of reused.
  ASSERT_EQ(rows.size(), 32);
  EXPECT_LT(h.page()->messageRow(messages.at(30).id)->y(),
            h.page()->messageRow(messages.at(31).id)->y())
      << "new messages go at the end, oldest first";

  // Dropping the first message must delete its row while the rest stay.
  h.monitor->assignAiChatMessages(messages.mid(1));
  layout_checks::settleLayout();
  EXPECT_TRUE(first.isNull()) << "a message that left takes its bubble with it";
}

// A message's time is the short time of day: no seconds, also under the C
// locale, whose own short form would show them.
TEST(ChatMessageTime, ShortTimeOfDayWithoutSecondsInEveryLocale) {
  const double at = 14 * 3600 + 5 * 60 + 9; // 14:05:09 UTC on the reference day
  const struct {
    QLocale locale;
    const char *text;
  } cases[] = {{QLocale(QLocale::C), "14:05"},
               {QLocale(QLocale::English, QLocale::UnitedStates), "2:05 PM"},
               {QLocale(QLocale::German, QLocale::Germany), "14:05"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    // chatMessageTime gets UTC explicitly, so only the default locale changes the text, not the
    // machine's time zone.
    QLocale::setDefault(c.locale);
    EXPECT_EQ(chatMessageTime(at, QTimeZone::utc()).toStdString(), c.text);
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ChatPage, OnlyTheExactRoleYouSitsAtTheTrailingEdge) {
  ChatHarness h;
  // The role match is case-sensitive and the first text holds markup, to test both the alignment
  // and the plain-text display.
  const QList<AIChatMessage> messages{message("You", "<b>mine</b>"), message("you", "lower case"),
                                      message("Tarnwick", "an answer")};
  h.monitor->assignAiChatMessages(messages);
  layout_checks::settleLayout();

  const QWidget *area = h.find("chat.messages");
  const struct {
    int index;
    bool trailing;
    const char *symbol;
  } cases[] = {{0, true, "person.crop.circle"}, {1, false, "sparkle"}, {2, false, "sparkle"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    ChatMessageRow *row = h.page()->messageRow(messages.at(c.index).id);
    ASSERT_NE(row, nullptr);
    // The bubble's rectangle is mapped into the messages area's coordinates, so its margins can be
    // measured against that area's inner edges.
    const QRect bubble(row->bubble()->mapTo(area, QPoint(0, 0)), row->bubble()->size());
    const QRect inner = area->contentsRect();
    if (c.trailing) {
      // A trailing bubble leaves at least 80 px free on the leading side and sits within 14 px of
      // the trailing edge. Leading bubbles mirror this.
      EXPECT_GE(bubble.left() - inner.left(), 80);
      EXPECT_LE(inner.right() - bubble.right(), 14);
    } else {
      EXPECT_LE(bubble.left() - inner.left(), 14);
      EXPECT_GE(inner.right() - bubble.right(), 80);
    }
    EXPECT_EQ(row->findChild<QLabel *>("chat.message.symbol")->property("symbolName").toString(),
              c.symbol);
    EXPECT_EQ(row->findChild<QLabel *>("chat.message.role")->text(), messages.at(c.index).role);
  }
  auto *text = h.page()->messageRow(messages.first().id)->findChild<QLabel *>("chat.message.text");
  // Plain text format shows the tags literally instead of rendering them bold, and the text can
  // still be selected with the mouse.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_EQ(text->text(), "<b>mine</b>");
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(ChatPage, TheSubtitleAndPrivacyTileFollowTheStore) {
  ChatHarness h;
  auto *subtitle = h.find<QLabel>("chat.subtitle");
  // With no saved key the subtitle talks about on-device guidance. Saving a key switches it at
  // once, with no reload.
  EXPECT_TRUE(subtitle->text().startsWith("On-device guidance works without paid AI."));
  h.monitor->assignOpenAIKeySaved(true);
  EXPECT_TRUE(subtitle->text().startsWith("Enhanced AI answers use the latest CPU"));

  auto *privacy = h.find<SummaryCard>("chat.privacy");
  // The harness store starts with redaction on. Turning it off updates the tile live.
  EXPECT_EQ(privacy->value(), "Redacted");
  h.monitor->assignAiRedactProcessDetails(false);
  EXPECT_EQ(privacy->value(), "Detailed");
}

TEST(ChatPageLayout, ALongTranscriptAtTheMinimumSizeIsNeitherCutNorOverlapping) {
  ChatHarness h;
  h.monitor->assignSnapshot(snapshotWith(
      87.4, 71.2, {AppImpact("A Very Long Application Group Name", 3, 60, 9000, 7, 0)}));
  QList<AIChatMessage> messages;
  const QString longAnswer = QStringLiteral(
      "Memory pressure is high because several browser helpers hold large resident sets. "
      "Review the top app group first, close the tabs you no longer need, and purge caches "
      "only after that. Nothing here runs by itself; every step waits for your confirmation.");
  for (int i = 0; i < 12; ++i) {
    messages << message("You", i % 3 ? QStringLiteral("Short question %1?").arg(i) : longAnswer);
    messages << message("Tarnwick", longAnswer + QStringLiteral("\n\nSecond paragraph %1.").arg(i));
  }
  h.monitor->assignAiChatMessages(messages);
  // Busy also shows the thinking indicator, so it is part of the layout being checked at minimum
  // size.
  h.monitor->assignAiChatBusy(true);
  h.window->resize(h.window->minimumSize());
  layout_checks::settleLayout(5);
  layout_checks::saveShot(h.window.get(), QStringLiteral("chat-page-minimum"));

  ChatPage *page = h.page();
  ASSERT_NE(page, nullptr);
  const QRect pageRect = layout_checks::windowRect(page, h.window.get());
  QWidget *viewport = h.window->detailPane()->routePage(AppRoute::chat)->viewport();
  // The page must fit inside the route's scroll viewport, or its right edge would be hidden
  // without a horizontal scroll bar.
  EXPECT_LE(pageRect.right(), layout_checks::windowRect(viewport, h.window.get()).right())
      << "the page is wider than its scroll area";
  for (const char *part : {"chat.ask", "chat.conversation.header", "chat.input-row"}) {
    SCOPED_TRACE(part);
    layout_checks::expectNothingCutOrOverlapping(h.find(part), h.window.get(), pageRect);
  }
  auto *notice = h.find<QLabel>("chat.notice");
  // If the height needed at the current width is no more than the real height, the notice text is
  // not clipped. The +1 allows for rounding.
  EXPECT_LE(notice->heightForWidth(notice->contentsRect().width()),
            notice->contentsRect().height() + 1);

  const QWidget *messagesArea = h.find("chat.messages");
  layout_checks::expectNothingCutOrOverlapping(
      messagesArea, h.window.get(), layout_checks::windowRect(messagesArea, h.window.get()));
  for (const ChatMessageRow *row : messagesArea->findChildren<ChatMessageRow *>())
    EXPECT_LE(row->bubble()->width(), ChatBubble::maximumBubbleWidth);

  QScrollBar *outer = h.window->detailPane()->routePage(AppRoute::chat)->verticalScrollBar();
  // Scrolling the outer area to the bottom brings the transcript and input row into view for the
  // second screenshot.
  outer->setValue(outer->maximum());
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), QStringLiteral("chat-page-minimum-transcript"));

  // On a wide window a long answer wraps at the bubble's limit.
  h.window->resize(1700, 900);
  layout_checks::settleLayout(5);
  // Message 1 is the first Tarnwick answer, whose long text is wide enough to reach the bubble cap
  // on a 1700 px window.
  ChatMessageRow *answer = page->messageRow(messages.at(1).id);
  EXPECT_EQ(answer->bubble()->width(), ChatBubble::maximumBubbleWidth);
  auto *text = answer->findChild<QLabel *>("chat.message.text");
  EXPECT_LE(text->heightForWidth(text->contentsRect().width()), text->height() + 1);
}

} // namespace
