/*
 * Lays out a panel's heading row: a fixed-width symbol column, the title, a stretch, then any
 * controls added later at the trailing edge. The constructor runs setSystemImage, so the symbol
 * takes the same path as later changes.
 */
#include "ui/kit/card_section_title.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/kit/label_slot.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {
constexpr int kSymbolColumnWidth = 20;
constexpr int kSymbolSize = 16;
} // namespace

SectionTitle::SectionTitle(const QString &title, const QString &systemImage, QWidget *parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), symbol_(new QLabel(this)),
      title_(new QLabel(this)) {
  // No margins of its own, so the row is inset only by the card's padding.
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(8);

  symbol_->setObjectName(QStringLiteral("sectionTitle.symbol"));
  // A fixed column, so titles line up across panels whether their symbols are wide, narrow or
  // missing.
  symbol_->setFixedWidth(kSymbolColumnWidth);
  symbol_->setAlignment(Qt::AlignCenter);
  setSystemImage(systemImage);

  title_->setObjectName(QStringLiteral("sectionTitle.title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  title_->setText(title);

  row_->addWidget(symbol_, 0, Qt::AlignVCenter);
  row_->addWidget(title_, 0, Qt::AlignVCenter);
  // Added before any control, this stretch pushes every control that addControl adds to the
  // trailing edge.
  row_->addStretch(1);
}

void SectionTitle::addControl(QWidget *control) {
  row_->addWidget(control, 0, Qt::AlignVCenter);
}

void SectionTitle::setTitle(const QString &title) {
  // Some titles name a host or a process.
  setLabelText(title_, oneLineText(title));
}

void SectionTitle::setSystemImage(const QString &systemImage) {
  // The label's symbolName property is compared first, so passing the same name again repaints
  // nothing.
  if (symbol_->property("symbolName").toString() == systemImage) return;
  setLabelSymbol(symbol_, systemImage, kSymbolSize, TarnTheme::badgeGradient());
}
