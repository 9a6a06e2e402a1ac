#include "ui/kit/plain_tool_tip.h"

#include "ui/kit/shown_text.h"

#include <QWidget>

namespace {

// A tooltip wraps only where a line may break, so a long path or a run of
// one character would make it as wide as the run. An invisible break
// opportunity (a zero-width space) every so often inside such a run lets it
// wrap at the tooltip's width.
QString withBreaksInLongRuns(const QString &text) {
  constexpr int kLongestRun = 40;
  QString broken;
  broken.reserve(text.size() + text.size() / kLongestRun);
  int run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    broken += c;
    if (c.isSpace()) {
      run = 0;
    } else if (++run >= kLongestRun && !c.isHighSurrogate()) {
      broken += QChar(0x200B);
      run = 0;
    }
  }
  return broken;
}

} // namespace

QString plainToolTip(const QString &text) {
  if (text.isEmpty()) return {};
  const QString bounded = boundedText(text, ShownText::toolTipLimit, ShownText::toolTipLines);
  // pre-wrap keeps runs of blanks and line breaks as the plain text had them,
  // and still wraps a long line at the tooltip's width.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") +
         withBreaksInLongRuns(bounded).toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainToolTip(QWidget *widget, const QString &text) {
  const QString toolTip = plainToolTip(text);
  if (widget->toolTip() != toolTip) widget->setToolTip(toolTip);
  const QString description = boundedText(text, ShownText::toolTipLimit, ShownText::toolTipLines);
  if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}
