#pragma once

// A file the large-file analysis listed, reached again for Back Up and Move
// to Trash the way the walk reached it, and checked to be the same file.

#include "model/disk_records.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct stat;

// The one sentence both refuse with when the file is no longer the one shown.
QString shownFileChangedReason();

// Opens the folder holding the file as the analysis reached it: from the
// folder it searched (taken as given; it may be a link) one real folder at a
// time, never following a link. A file known only by its location is taken
// from its own folder. The entry's name goes to `name`. Returns the folder's
// descriptor, or -1 with errno set.
int openShownFolder(const SeenFile &file, QByteArray *name);

// Why `info` (the entry found now, not through a link) is not the file the
// analysis showed, or nothing when it is: a regular file of the size shown
// and, when the walk saw it, the same file with the same modification and
// change times (a rewrite that puts the old modification time back still
// moves the change time).
std::optional<QString> shownFileDifference(const struct stat &info, const SeenFile &file);

// Why a failure to open the folder of the file shown happened, as one
// phrase: a folder on the way that became a link or a file is a change too.
QString shownFolderFailure(int errorCode);

// The file shown, open for reading through its own folder and without
// following a link, checked on the open descriptor itself. Returns the
// descriptor and, in `checked`, the status that matched the analysis; or -1
// with the reason set.
int openShownFileForReading(const SeenFile &file, QString *why, struct stat *checked);
