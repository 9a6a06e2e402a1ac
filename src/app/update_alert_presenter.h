#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// One alert of the update checker: a title, a text and its buttons in order.
struct UpdateAlert {
  QString title;
  QString text;
  QStringList buttons;
};

// Shows update alerts without blocking: the answer comes later, as the index
// of the chosen button. Closing an alert without a button chooses the last
// button that declines ("Later", or "OK" when it is the only one).
class UpdateAlertPresenter {
public:
  using Answer = std::function<void(int buttonIndex)>;
  virtual ~UpdateAlertPresenter() = default;
  virtual void present(const UpdateAlert &alert, Answer answer) = 0;
};

// A message box, window-modal over the active window and opened with open();
// application-modal when no window is active.
class MessageBoxAlertPresenter final : public UpdateAlertPresenter {
public:
  void present(const UpdateAlert &alert, Answer answer) override;
};
