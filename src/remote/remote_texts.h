#pragma once

// The texts the user takes from a remote Mac's card: the commands that fix
// an SSH problem, the plain-text reports and the setup script. Pure; any
// thread. Nothing here runs a command: the user pastes the text into a
// terminal, so every value from outside arrives validated and is quoted here.

#include "model/remote_records.h"
#include "sampling/command_runner.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

inline constexpr double kRemotePurgeDeadlineSeconds = 15.0;
inline constexpr double kRemoteQuitDeadlineSeconds = 8.0;

// The remote command of a purge; prints the marker only after purge succeeded.
QString remotePurgeCommand();
// The ssh arguments of a purge or quit: batch mode, a connection timeout,
// the target and the remote command.
QStringList remoteActionSSHArguments(const QString &target, const QString &command);
// Whether one line of the output, with carriage returns removed, is exactly
// the marker. A shell that echoes the failed command line in its error would
// contain the marker inside a longer line.
bool outputHasMarkerLine(QStringView output, QStringView marker);
// Whether a remote purge or quit did what it was asked: ssh exited with
// status 0, which it passes on from the remote command, and the marker came
// on a line of its own. A marker printed among refusals by a command that
// then failed, or cut off by the deadline, is no success.
bool remoteActionSucceeded(const CommandOutcome &answer, QStringView marker);

// `target` and `address` have passed CommandSafetyPolicy.
QString sshDiagnosticCommand(const QString &target);
QString tailscalePingCommand(const QString &address);
QString portTestCommand(const QString &address);
QString hostKeyRepairCommand(const QString &address, const QString &target);
QString keyGenerationCommand();
// One ssh call whose single remote-command argument appends the key to
// ~/.ssh/authorized_keys unless that file already holds it as a whole line.
QString keyInstallCommand(const QString &target, const QString &publicKey);

// Lines joined by line feeds, no line feed after the last.
QString remoteReportText(const RemoteHealth &health, const QLocale &locale, const QTimeZone &zone);
QString remoteProcessReportLine(const RemoteProcess &process);
QString remoteProcessReportText(const RemoteProcess &process, const RemoteHealth &health);
QString remoteAppReportText(const RemoteAppImpact &impact, const RemoteHealth &health);

// The zsh script a user runs on a Mac to switch Remote Login on; it holds no
// key.
QString remoteSetupScriptText();
QString remoteSetupScriptFileName();
