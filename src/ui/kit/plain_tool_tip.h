#pragma once

#include <QString>

// Qt shows a tooltip as rich text whenever it looks like markup, and process
// and group names can. This gives a tooltip that always shows `text` exactly
// as written: text Qt would take for markup is escaped and wrapped, anything
// else is left as it is.
QString plainToolTip(const QString &text);
