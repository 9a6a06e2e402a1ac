/*
 * Builds the Ask AI page on top of the SystemMonitor store. The constructor builds the ask card
 * (suggested-question buttons and three SummaryCard tiles) and the conversation panel (thinking
 * indicator, scrolled transcript, question field with Send and Settings, and notice). It wires
 * every edit and click to store calls. sync pulls everything back from the store: the subtitle
 * chosen by whether a key is saved, the enabled state of the buttons, the tiles, the thinking
 * indicator, the transcript rows reconciled by message id, and the field text. The constructor
 * ends with sync, so the page is filled before it is first shown.
 */
#include "ui/workspaces/chat_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/scrolled_column.h"
#include "ui/workspaces/chat_message_row.h"
#include "ui/workspaces/suggestions_page.h"

// Built once and returned by reference. The constructor reads these two per row with at(), so the
// list's length must stay even.
const QStringList &chatSuggestedQuestions() {
  static const QStringList questions{
      QStringLiteral("How do I relieve memory pressure on this machine?"),
      QStringLiteral("What is slowing this Mac down right now?"),
      QStringLiteral("What should I review before quitting anything?"),
      QStringLiteral("Explain the selected operation target."),
  };
  return questions;
}

// Computes values on every sync from the snapshot. The detail line uses the default locale with
// one decimal; for example, 12.34 used of 16 reads "12.3 GB used of 16.0 GB" in an English locale.
// The CPU tile names the first entry of appImpacts, in whatever order the snapshot holds them.
std::array<ChatContextTile, 3> chatContextTiles(const SystemSnapshot &snapshot,
                                                bool redactProcessDetails) {
  const QLocale locale;
  return {{
      {QStringLiteral("Current Memory"), wholePercent(snapshot.memory.pressure),
       locale.toString(snapshot.memory.usedGB, 'f', 1) + QStringLiteral(" GB used of ") +
           locale.toString(snapshot.memory.totalGB, 'f', 1) + QStringLiteral(" GB")},
      {QStringLiteral("Current CPU"), wholePercent(snapshot.cpuPercent),
       snapshot.appImpacts.isEmpty()
           ? QStringLiteral("No top app yet")
           : QStringLiteral("Top app: ") + snapshot.appImpacts.first().name},
      {QStringLiteral("Chat Privacy"),
       redactProcessDetails ? QStringLiteral("Redacted") : QStringLiteral("Detailed"),
       QStringLiteral("Uses your AI payload privacy setting.")},
  }};
}

// The comparison is exact and case-sensitive, so "you" counts as an answer.
bool isUserChatRole(const QString &role) {
  return role == QStringLiteral("You");
}

namespace {

// The transcript's frame: the text background in a rounded rectangle with
// the soft accent outline.
class TranscriptFrame : public QWidget {
public:
  explicit TranscriptFrame(QWidget *parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent *) override { paintOutlinedPanel(this); }
};

// A plain-text caption in the secondary colour, used for the thinking text and the notice.
QLabel *captionLabel(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(SystemStyle::font(SystemStyle::TextStyle::Caption));
  setForeground(label, SystemStyle::secondary());
  return label;
}

} // namespace

// Signals from the store are not connected here; the page changes only when its owner calls sync.
ChatPage::ChatPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("page.chat"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  ask_ = new WorkspaceCard(QStringLiteral("Ask Tarnwick"), QStringLiteral("message"), this);
  ask_->setObjectName(QStringLiteral("chat.ask"));
  // Starts with an empty sentence, which sync replaces according to whether a key is saved.
  ask_->setSentence({});
  ask_->sentence()->setObjectName(QStringLiteral("chat.subtitle"));

  auto *prompts = new QWidget(ask_);
  auto *promptStack = new QVBoxLayout(prompts);
  promptStack->setContentsMargins(0, 0, 0, 0);
  promptStack->setSpacing(12);
  auto *questionRows = new QWidget(prompts);
  questionRows->setObjectName(QStringLiteral("chat.questions"));
  auto *questionStack = new QVBoxLayout(questionRows);
  questionStack->setContentsMargins(0, 0, 0, 0);
  questionStack->setSpacing(8);
  QFont compact = SystemStyle::font(SystemStyle::TextStyle::Callout);
  // With four questions this builds two rows: indices 0 and 1, then 2 and 3.
  for (int first = 0; first < chatSuggestedQuestions().size(); first += 2) {
    // Two questions a row; a row too narrow for both wraps the second.
    auto *row = new QWidget(questionRows);
    auto *flow = new FlowLayout(row, 8);
    for (int i = first; i < first + 2; ++i) {
      // Copied by value so that each click lambda owns its own question text.
      const QString question = chatSuggestedQuestions().at(i);
      QPushButton *button = labelledButton(question, QStringLiteral("text.bubble"), row);
      button->setObjectName(QStringLiteral("chat.question.%1").arg(i + 1));
      button->setFont(compact);
      flow->addWidget(button);
      questions_ << button;
      // The click writes the question into the store's input before asking, so the question field
      // shows it after the next sync.
      connect(button, &QPushButton::clicked, this, [this, question] {
        monitor_.assignAiChatInput(question);
        monitor_.askAIChat();
      });
    }
    questionStack->addWidget(row);
  }
  promptStack->addWidget(questionRows);

  auto *tiles = new QWidget(prompts);
  tiles->setObjectName(QStringLiteral("chat.tiles"));
  auto *tileRow = new QHBoxLayout(tiles);
  tileRow->setContentsMargins(0, 0, 0, 0);
  tileRow->setSpacing(10);
  const char *tileNames[] = {"chat.memory", "chat.cpu", "chat.privacy"};
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Tiles start empty and stay empty until sync finds a snapshot.
    tiles_[i] = new SummaryCard({}, {}, {}, tiles);
    tiles_[i]->setObjectName(QString::fromLatin1(tileNames[i]));
    tiles_[i]->setMinimumHeight(112);
    tileRow->addWidget(tiles_[i], 1);
  }
  promptStack->addWidget(tiles);
  ask_->addWidget(prompts);
  blocks->addWidget(ask_);

  auto *conversation = new FilledPanel(FilledPanel::Fill::control, 14, this);
  conversation->setObjectName(QStringLiteral("chat.conversation"));
  auto *stack = new QVBoxLayout(conversation);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  auto *header = new QWidget(conversation);
  header->setObjectName(QStringLiteral("chat.conversation.header"));
  auto *headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto *heading = new QLabel(QStringLiteral("Conversation"), header);
  heading->setObjectName(QStringLiteral("chat.conversation.title"));
  heading->setTextFormat(Qt::PlainText);
  heading->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  headerRow->addWidget(heading);
  headerRow->addStretch(1);
  thinking_ = new QWidget(header);
  thinking_->setObjectName(QStringLiteral("chat.thinking"));
  auto *thinkingRow = new QHBoxLayout(thinking_);
  thinkingRow->setContentsMargins(0, 0, 0, 0);
  thinkingRow->setSpacing(6);
  auto *spinner = new BusyIndicator(14, thinking_);
  spinner->setObjectName(QStringLiteral("chat.thinking.progress"));
  thinkingRow->addWidget(spinner, 0, Qt::AlignVCenter);
  auto *thinkingText = captionLabel(QStringLiteral("Thinking"), thinking_);
  thinkingText->setObjectName(QStringLiteral("chat.thinking.text"));
  thinkingRow->addWidget(thinkingText);
  headerRow->addWidget(thinking_);
  stack->addWidget(header);

  auto *frame = new TranscriptFrame(conversation);
  auto *frameStack = new QVBoxLayout(frame);
  frameStack->setContentsMargins(1, 1, 1, 1);
  transcript_ = new QScrollArea(frame);
  transcript_->setObjectName(QStringLiteral("chat.transcript"));
  transcript_->setFrameShape(QFrame::NoFrame);
  // No Tab stop of its own: Tab reaches each message, scrolled into view,
  // and a stop on the list itself would have no ring and nothing to name.
  transcript_->setFocusPolicy(Qt::NoFocus);
  transcript_->setWidgetResizable(true);
  transcript_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  transcript_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *messages = new QWidget;
  messages->setObjectName(QStringLiteral("chat.messages"));
  auto *messageStack = new QVBoxLayout(messages);
  messageStack->setContentsMargins(12, 12, 12, 12);
  messageStack->setSpacing(10);
  // The stretch takes the leftover height when the messages are shorter than the visible area.
  messageStack->addStretch(1);
  setScrolledColumn(transcript_, messages);
  frameStack->addWidget(transcript_);
  // The 420 minimum and the stretch factor of 1 give the transcript any extra height the
  // conversation panel has.
  frame->setMinimumHeight(420);
  stack->addWidget(frame, 1);
  // Rows are keyed by message id, so each message keeps its widget across syncs instead of being
  // rebuilt.
  rows_ = std::make_unique<KeyedRows<QUuid, ChatMessageRow>>(messageStack, 0);

  auto *inputBar = new QWidget(conversation);
  inputBar->setObjectName(QStringLiteral("chat.input-row"));
  auto *inputRow = new QHBoxLayout(inputBar);
  inputRow->setContentsMargins(0, 0, 0, 0);
  inputRow->setSpacing(10);
  input_ = new QLineEdit(inputBar);
  input_->setObjectName(QStringLiteral("chat.input"));
  input_->setAccessibleName(QStringLiteral("Question"));
  input_->setPlaceholderText(
      QStringLiteral("Ask about memory pressure, CPU spikes, top apps, or safer next actions"));
  inputRow->addWidget(input_, 1);
  send_ = labelledButton(QStringLiteral("Send"), QStringLiteral("paperplane"), inputBar);
  send_->setObjectName(QStringLiteral("chat.send"));
  // Ctrl+Return also sends; Qt maps Qt::CTRL to Command on macOS.
  send_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  inputRow->addWidget(send_);
  auto *settings =
      labelledButton(QStringLiteral("Settings"), QStringLiteral("gearshape"), inputBar);
  settings->setObjectName(QStringLiteral("chat.settings"));
  inputRow->addWidget(settings);
  stack->addWidget(inputBar);

  auto *notice = captionLabel(QStringLiteral("Chat can recommend steps and point to controls. It "
                                             "does not run optimization actions by itself."),
                              conversation);
  notice->setObjectName(QStringLiteral("chat.notice"));
  notice->setWordWrap(true);
  stack->addWidget(notice);
  blocks->addWidget(conversation);

  // textEdited fires only for user edits, not for setText, so the field and the store are kept in
  // step without a feedback loop.
  connect(input_, &QLineEdit::textEdited, this,
          [this](const QString &text) { monitor_.assignAiChatInput(text); });
  // The store ignores an empty question and a question while one is in
  // flight, so Return needs no guard of its own.
  connect(input_, &QLineEdit::returnPressed, this, [this] { monitor_.askAIChat(); });
  connect(send_, &QPushButton::clicked, this, [this] { monitor_.askAIChat(); });
  // Settings opens by setting a store flag; the page itself opens nothing.
  connect(settings, &QPushButton::clicked, this, [this] { monitor_.assignShowSettings(true); });
  sync();
}

// Reads everything from the store, so calling it repeatedly is harmless.
void ChatPage::sync() {
  const bool busy = monitor_.aiChatBusy();
  // The subtitle describes paid AI answers when a key is saved, and on-device guidance otherwise.
  ask_->setSentence(monitor_.openAIKeySaved()
                        ? QStringLiteral("Enhanced AI answers use the latest CPU, memory, "
                                         "process, remote, and action history signals.")
                        : QStringLiteral("On-device guidance works without paid AI. Connect "
                                         "paid AI for deeper explanations and follow-up "
                                         "reasoning."));
  // Suggested questions are disabled while an answer is in flight, matching the Send button below.
  for (QPushButton *question : std::as_const(questions_))
    question->setEnabled(!busy);

  // Without a snapshot the tiles keep whatever they last showed.
  if (const auto &snapshot = monitor_.snapshot()) {
    const auto tiles = chatContextTiles(*snapshot, monitor_.aiRedactProcessDetails());
    for (std::size_t i = 0; i < tiles.size(); ++i)
      tiles_[i]->setContent(tiles[i].title, tiles[i].value, tiles[i].detail);
  }

  thinking_->setVisible(busy);

  const QTimeZone zone = monitor_.services().timeZone;
  QWidget *messages = transcript_->widget();
  // The factory parents new rows to the transcript's content widget, and the update step gives
  // each row its message and the current zone.
  rows_->reconcile(
      monitor_.aiChatMessages(), [](const AIChatMessage &message) { return message.id; },
      [messages](const AIChatMessage &) { return new ChatMessageRow(messages); },
      [&zone](ChatMessageRow *row, const AIChatMessage &message) {
        row->setMessage(message, zone);
      });

  // The field is rewritten only when it differs from the store. This keeps setText from resetting
  // the cursor while the user types, and the signal blocker keeps the write from emitting signals.
  const QString input = monitor_.aiChatInput();
  if (input_->text() != input) {
    const QSignalBlocker quiet(input_);
    input_->setText(input);
  }
  // Send needs a question with non-blank content and no request in flight. For example, "   "
  // trims to empty and disables the button.
  send_->setEnabled(!busy && !input.trimmed().isEmpty());
}
