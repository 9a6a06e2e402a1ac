/*
 * Checks that SystemClipboard::setText replaces the clipboard's whole content, and not only its
 * text part.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

TEST(SystemClipboardTest, PlainTextReplacesWhateverTheClipboardHeld) {
  auto *rich = new QMimeData;
  rich->setHtml(QStringLiteral("<b>old</b>"));
  rich->setText(QStringLiteral("old"));
  // QClipboard takes ownership of the mime data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(rich);

  SystemClipboard clipboard;
  const QString report = QStringLiteral("Tarnwick report - 5/1/24, 10:15 AM\nCPU: 12%\tok");
  ASSERT_TRUE(clipboard.setText(report));
  EXPECT_EQ(clipboard.text(), report);
  const QMimeData *held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  // No HTML remains from the earlier rich content.
  EXPECT_FALSE(held->hasHtml());
}
