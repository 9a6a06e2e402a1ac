#pragma once

// The redacted report is what the AI advisor sends, and what "Process details
// are redacted" promises: no process number, no process path and no folder
// under a home folder leaves the machine, whatever line it hides in. App-group
// names, host names and the SSH user stay, as in every report.

#include <QByteArray>
#include <QString>

// The home folder as the redaction looks for it: `homePath`, else, where the
// home's bytes are not valid UTF-8 text, those bytes decoded as every path
// read from the system is, invalid sequences and all. For finding paths in
// text only, never for naming a file.
QString homeForRedaction(const QString &homePath, const QByteArray &homeBytes);

// Free text (an activity event, a chat answer) with every process number
// ("process 28160", "PID 28160", "PID: 28160") read as "redacted" and every
// path under a home folder (/home/<user>/, /Users/<user>/, /var/home/<user>/,
// /root/, ~/ and `homePath`) cut to its last component.
QString redactedFreeText(const QString &text, const QString &homePath);

// An app group's name with any process number in it read as "redacted", and
// a group named by a path cut to its last component.
QString redactedGroupName(const QString &group);

// A process's path or name, as the app group it belongs to.
QString redactedProcessName(const QString &command);
