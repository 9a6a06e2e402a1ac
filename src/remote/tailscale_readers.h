#pragma once

// Reading the Tailscale client's two status outputs: the peers of the tailnet
// from "status --json" and the health lines from the plain "status". The
// client is asked by the store's readTailscaleDevices and
// readTailscaleHealthIssues; everything here only reads text and runs on any
// thread.

#include "model/remote_records.h"
#include "platform/executable_locations.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The client's logical path, the one the allowlist checks and the messages
// name; the launcher starts it from where this platform installs it.
QString tailscaleClientPath();
// The single health line when the client is not installed; it names every
// place the client was looked for.
QString tailscaleClientMissingSentence();
inline constexpr double kTailscaleDevicesDeadlineSeconds = 2.0;
// Bounds on what a status output can make the program keep. A personal
// tailnet has far fewer peers; the Remote Macs page lists the first twelve
// and counts the rest. A peer has an IPv4 and an IPv6 address.
inline constexpr qsizetype kTailDevicesKept = 256;
inline constexpr qsizetype kTailDeviceAddressesKept = 8;
// The health box shows three lines, and nothing else reads past them.
inline constexpr qsizetype kHealthIssuesKept = 3;
inline constexpr double kTailscaleHealthDeadlineSeconds = 3.0;

// One peer of the "Peer" object; a member of another JSON type counts as
// missing, and "TailscaleIPs" with any non-text element counts as missing whole.
// Every text is kept flattened to one line of at most kOutsideLineMaxBytes
// bytes, and at most kTailDeviceAddressesKept addresses.
TailDevice makeTailDevice(const QString &id, const QJsonObject &peer);

// The peers of a "status --json" output, online first, then by name ignoring
// case; at most kTailDevicesKept of them. Anything but an object whose "Peer" maps keys to objects
// gives no peers at all.
QList<TailDevice> tailDevicesFromStatusJson(const QString &output);

// The first kHealthIssuesKept lines of the first "# Health check:" block of a
// "status" output, without their "#     - " prefix, each one short line; none
// without the marker.
QStringList healthIssuesFromStatusText(const QString &output);

// The sentence the status line shows where this platform has no Tailscale app.
QString tailscaleAppMissingSentence();
