/*
 * Builds a card frame holding only a section title, made from the given title and symbol name, in
 * a margin-free vertical layout.
 */
#include "ui/main/placeholder_card.h"

#include <QVBoxLayout>

#include "ui/main/card_section_title.h"

PlaceholderCard::PlaceholderCard(const QString &title, const QString &systemImage, QWidget *parent)
    : CardFrame(14, Shadow::Soft, parent) {
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(new SectionTitle(title, systemImage, this));
}
