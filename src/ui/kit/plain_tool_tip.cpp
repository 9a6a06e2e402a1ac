#include "ui/kit/plain_tool_tip.h"

#include <QTextDocument>

QString plainToolTip(const QString &text) {
  if (!Qt::mightBeRichText(text)) return text;
  // pre-wrap keeps runs of blanks and line breaks as the plain text had them.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}
