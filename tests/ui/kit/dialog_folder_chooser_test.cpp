// The windows' folder chooser: a directory dialog opened without blocking
// that answers exactly once.

#include "ui/kit/dialog_folder_chooser.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DialogFolderChooser, OpensADirectoryDialogAndAnswersOnceEitherWay) {
  QTemporaryDir folder;
  // The parent provider returns nullptr, so the dialog opens without a parent window.
  DialogFolderChooser chooser([]() -> QWidget * { return nullptr; });
  std::optional<QString> answer;
  int answers = 0;
  const auto remember = [&](std::optional<QString> chosen) {
    answer = std::move(chosen);
    ++answers;
  };

  chooser.chooseFolder(QStringLiteral("Choose a Backup Folder"), QStringLiteral("Back Up Here"),
                       remember);
  // openDialog exposes the dialog currently shown, so the test can drive it without user input.
  QFileDialog *dialog = chooser.openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(answers, 0); // open() returns at once
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->objectName(), u"backup.folderChooser");
  EXPECT_EQ(dialog->windowTitle(), u"Choose a Backup Folder");
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), u"Back Up Here");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  dialog->setDirectory(folder.path());
  dialog->selectFile(folder.path());
  // Accepting through QDialog's accept delivers the answer before returning, as the count checked
  // next shows.
  static_cast<QDialog *>(dialog)->accept();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answer, folder.path());

  chooser.chooseFolder(QStringLiteral("Choose a Backup Folder"), QStringLiteral("Back Up Here"),
                       remember);
  ASSERT_TRUE(chooser.openDialog());
  // Rejecting the second request answers with an empty optional, which counts as its one answer.
  chooser.openDialog()->reject();
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(answer);
}
