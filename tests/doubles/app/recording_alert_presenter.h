#pragma once

#include "app/update_alert_presenter.h"

#include <QList>

// The test double: keeps every alert and the way to answer it.
class RecordingAlertPresenter final : public UpdateAlertPresenter {
public:
  void present(const UpdateAlert &alert, Answer answer) override {
    alerts_.append(alert);
    answers_.append(std::move(answer));
  }
  const QList<UpdateAlert> &alerts() const { return alerts_; }
  // Chooses a button of the newest alert.
  void answer(int buttonIndex) {
    Answer chosen = answers_.last();
    answers_.last() = nullptr;
    if (chosen) chosen(buttonIndex);
  }

private:
  QList<UpdateAlert> alerts_;
  QList<Answer> answers_;
};
