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
// Bounds on what a status output can make the program keep, against a
// confused or hostile client; each is well above what a real one reports. A
// real peer takes over a kilobyte of the JSON status, so the output cap ends
// a real list before this bound does; the Remote Macs page lists the first
// twelve and counts the rest. A peer has an IPv4 and an IPv6 address.
inline constexpr qsizetype kTailDevicesKept = 8192;
inline constexpr qsizetype kTailDeviceAddressesKept = 8;
// A real client reports a few health lines (a failed firewall command takes
// several, each quoting the command); the health box shows the first three.
inline constexpr qsizetype kHealthIssuesKept = 32;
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
// "status" output, without their "#     - " prefix, each one line of at most
// kOutsideLongLineMaxBytes bytes; none without the marker.
QStringList healthIssuesFromStatusText(const QString &output);

// The sentence the status line shows where this platform has no Tailscale app.
QString tailscaleAppMissingSentence();
