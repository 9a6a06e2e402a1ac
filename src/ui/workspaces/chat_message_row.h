#pragma once

// One message of the chat transcript: a bubble at most 680 wide, at the
// trailing edge for the user's questions and at the leading edge for every
// answer, never closer than 80 to the opposite edge. The bubble shows the
// role, the time of day and the message text verbatim, selectable.

#include <QFrame>
#include <QTimeZone>

#include "model/ai_records.h"

class QHBoxLayout;
class QLabel;
class QSpacerItem;

class ChatBubble : public QFrame {
  Q_OBJECT
public:
  static constexpr int maximumBubbleWidth = 680;

  explicit ChatBubble(QWidget *parent = nullptr);
  // The header row and the text label whose widths size the bubble.
  void setParts(QWidget *header, QLabel *text);
  void setFromUser(bool fromUser);
  bool fromUser() const { return fromUser_; }
  // As wide as the longest line of its text needs, up to the maximum.
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool fromUser_ = false;
  QWidget *header_ = nullptr;
  QLabel *text_ = nullptr;
};

class ChatMessageRow : public QWidget {
  Q_OBJECT
public:
  explicit ChatMessageRow(QWidget *parent = nullptr);
  void setMessage(const AIChatMessage &message, const QTimeZone &zone);
  ChatBubble *bubble() const { return bubble_; }

private:
  QHBoxLayout *row_;
  QSpacerItem *leading_;
  QSpacerItem *trailing_;
  ChatBubble *bubble_;
  QLabel *symbol_;
  QLabel *role_;
  QLabel *time_;
  QLabel *text_;
};

// The message's time of day in the locale's short time style.
QString chatMessageTime(double date, const QTimeZone &zone);
