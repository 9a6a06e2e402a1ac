#pragma once

#include <QString>

// What one copy of a program folder into its install location gave.
struct FolderInstallResult {
  bool installed = false;
  // Why nothing was installed; empty on success.
  QString error;
  // Set when the copy this one replaced could not be moved to the Trash and
  // was left beside the destination under this path.
  QString keptPreviousCopy;
};

// Copies the folder `source` into a new sibling of `destination` and
// renames it into place, so the destination is never half-written: an
// existing destination is swapped out in one step and the replaced copy goes
// to the Trash. Nothing outside the destination is ever removed; a copy that
// fails part-way leaves the destination as it was and its own partial folder
// in the Trash. Refuses an empty source, the root folder, a source that is or
// lies inside the destination, and a destination inside the source. Blocks.
FolderInstallResult installFolderCopy(const QString &source, const QString &destination);
