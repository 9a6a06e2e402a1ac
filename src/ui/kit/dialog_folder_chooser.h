#pragma once

#include "platform/folder_chooser.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

// The folder chooser of the windows: a window-modal directory dialog opened
// with open(), so the caller never waits. `parent` gives the window to attach
// it to at the time of asking (may give nothing).
class DialogFolderChooser final : public FolderChooser {
public:
  explicit DialogFolderChooser(std::function<QWidget *()> parent);
  ~DialogFolderChooser() override;

  void chooseFolder(const QString &title, const QString &acceptLabel,
                    std::function<void(std::optional<QString>)> done) override;
  // The dialog on screen, if any (tests answer it).
  QFileDialog *openDialog() const { return dialog_.data(); }

private:
  std::function<QWidget *()> parent_;
  QPointer<QFileDialog> dialog_;
};
