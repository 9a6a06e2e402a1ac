#include "ui/kit/dialog_folder_chooser.h"

#include <QFileDialog>
#include <memory>

DialogFolderChooser::DialogFolderChooser(std::function<QWidget *()> parent)
    : parent_(std::move(parent)) {}

DialogFolderChooser::~DialogFolderChooser() {
  delete dialog_.data();
}

void DialogFolderChooser::chooseFolder(const QString &title, const QString &acceptLabel,
                                       std::function<void(std::optional<QString>)> done) {
  // One chooser at a time: a second request replaces nothing and is declined.
  if (dialog_) {
    done(std::nullopt);
    return;
  }
  auto *dialog = new QFileDialog(parent_ ? parent_() : nullptr, title);
  dialog->setObjectName(QStringLiteral("backup.folderChooser"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, acceptLabel);
  dialog->setWindowModality(Qt::WindowModal);
  // Exactly one answer, whichever way the dialog ends.
  auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [this, dialog, answer](int result) {
    // Free for the next request at once, before the deferred deletion.
    dialog_ = nullptr;
    if (!*answer) return;
    const auto reply = std::exchange(*answer, {});
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.size() != 1) {
      reply(std::nullopt);
      return;
    }
    reply(chosen.first());
  });
  dialog_ = dialog;
  dialog->open();
}
