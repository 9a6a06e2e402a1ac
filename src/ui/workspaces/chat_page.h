#pragma once

// The Ask AI workflow: the ask card (suggested questions and three context
// tiles) and the transcript card (the conversation, the question field with
// Send and Settings, and the notice that the chat runs nothing itself). The
// page keeps no state: the field, the transcript and the busy state all live
// in the store.

#include <QStringList>
#include <QUuid>
#include <array>
#include <memory>

#include "model/ai_records.h"
#include "model/local_records.h"
#include "ui/kit/keyed_rows.h"
#include "ui/workspaces/workspace_page.h"

class ChatMessageRow;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SummaryCard;
class WorkspaceCard;

// The four suggested questions, in their two rows of two.
const QStringList &chatSuggestedQuestions();

struct ChatContextTile {
  QString title;
  QString value;
  QString detail;
};
// Current Memory, Current CPU and Chat Privacy, left to right.
std::array<ChatContextTile, 3> chatContextTiles(const SystemSnapshot &snapshot,
                                                bool redactProcessDetails);

// Only the exact role "You" is the user's; every other role is an answer.
bool isUserChatRole(const QString &role);

class ChatPage : public WorkspacePage {
  Q_OBJECT
public:
  explicit ChatPage(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync() override;

  // The row of a message, or null when the transcript does not hold it.
  ChatMessageRow *messageRow(const QUuid &id) const { return rows_->row(id); }

private:
  SystemMonitor &monitor_;
  WorkspaceCard *ask_;
  QList<QPushButton *> questions_;
  std::array<SummaryCard *, 3> tiles_{};
  QWidget *thinking_;
  QScrollArea *transcript_;
  std::unique_ptr<KeyedRows<QUuid, ChatMessageRow>> rows_;
  QLineEdit *input_;
  QPushButton *send_;
};
