#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Trash;

// What one install of a program folder gave.
struct FolderInstallResult {
  bool installed = false;
  // Why nothing was installed; empty on success.
  QString error;
  // Set when the copy this one replaced could not be moved to the Trash and
  // was left beside the destination under this path.
  QString keptPreviousCopy;
};

// One file of an install: the file to copy and its name in the folder.
struct InstallFile {
  QString source;
  QString name;
};

// Looks at the staged folder before it takes the destination's place; gives
// the reason it is not fit, or nothing.
using StagedFolderCheck = std::function<std::optional<QString>(const QString &stagedFolder)>;

// Copies `files` (each a regular file; mode and time kept) into a new sibling
// folder of `destination`, lets `check` look at it, then renames it into
// place, so the destination is never half-written: an existing destination is
// swapped out in one step and the replaced copy goes to the Trash. Nothing
// outside the destination is ever removed; a copy or a check that fails
// leaves the destination as it was and its own staged folder in the Trash.
// Refuses a relative destination, the root folder, a name that is not one
// plain component, and a source inside the destination. Blocks.
FolderInstallResult installFilesAsFolder(const QList<InstallFile> &files,
                                         const QString &destination, Trash &trash,
                                         const StagedFolderCheck &check = {});
