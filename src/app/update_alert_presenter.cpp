#include "app/update_alert_presenter.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>

#include "ui/kit/shown_text.h"

void MessageBoxAlertPresenter::present(const UpdateAlert &alert, Answer answer) {
  QWidget *window = QApplication::activeWindow();
  auto *box = new QMessageBox(window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(oneLineText(alert.title));
  box->setText(boundedText(alert.title, ShownText::lineLimit));
  box->setInformativeText(boundedText(alert.text, ShownText::blockLimit));
  // The box's format reaches only its main text; the details label would
  // take the feed's version or a failure's description for markup (and open
  // the links it holds).
  box->setTextFormat(Qt::PlainText);
  for (QLabel *label : box->findChildren<QLabel *>())
    label->setTextFormat(Qt::PlainText);
  QList<QPushButton *> buttons;
  for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
    // The first button is the default; the second, when there is one, is the
    // one that declines (Escape and the close button choose it).
    const QMessageBox::ButtonRole role =
        i == 0 ? QMessageBox::AcceptRole
               : (i == 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole);
    buttons.append(box->addButton(alert.buttons[i], role));
  }
  if (!buttons.isEmpty()) {
    box->setDefaultButton(buttons.first());
    box->setEscapeButton(buttons.size() > 1 ? buttons[1] : buttons.first());
  }
  QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer] {
    const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton *>(box->clickedButton()));
    const int fallback = buttons.size() > 1 ? 1 : 0;
    if (answer) answer(chosen >= 0 ? static_cast<int>(chosen) : fallback);
  });
  if (window)
    box->setWindowModality(Qt::WindowModal);
  else
    box->setWindowModality(Qt::ApplicationModal);
  box->open();
}
