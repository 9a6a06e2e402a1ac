#pragma once

// A dashboard card whose content is not built yet: the panel chrome and its
// section title, nothing else.

#include "ui/main/card_frame.h"

class PlaceholderCard : public CardFrame {
  Q_OBJECT
public:
  PlaceholderCard(const QString &title, const QString &systemImage, QWidget *parent = nullptr);
};
