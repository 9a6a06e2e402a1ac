#pragma once

#include <QString>

// Whether the risk an AI suggestion carries is "low" (in any case, blanks
// around it ignored). The word is the model's own: only a plain low lets a
// trusted type be approved without the user or be shown as reassuring, and
// every other word, an empty one included, counts as not low.
bool isLowRisk(const QString &risk);
