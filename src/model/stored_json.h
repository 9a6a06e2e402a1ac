#pragma once

// The stored JSON forms of the records kept between runs. Every stored list
// or map is written by one encoder and read by one strict decoder:
// - a list is a JSON array, a map a JSON object keyed by its keys;
// - a record is an object with one member per field; extra members are ignored;
// - UUIDs are upper-case 8-4-4-4-12 strings, dates are seconds since
//   2001-01-01 UTC as plain numbers, integers have no fraction;
// - a NaN or infinite double fails the whole write (JSON cannot carry it);
// - a missing, null or mistyped member anywhere fails the whole read.

#include "model/ai_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// One record to and from its JSON object. Instantiated for the seven stored
// records: HistoryPoint, ActivityEvent, RemoteProfile, RemoteHistoryPoint,
// AIChatMessage, AITrustRecord and AIRuleDraft.
template <typename Record> std::optional<QJsonObject> toStoredObject(const Record &record);
template <typename Record> std::optional<Record> fromStoredObject(const QJsonObject &object);

std::optional<QByteArray> encodeHistoryPoints(const QList<HistoryPoint> &points);
std::optional<QList<HistoryPoint>> decodeHistoryPoints(const QByteArray &data);

std::optional<QByteArray> encodeActivityEvents(const QList<ActivityEvent> &events);
std::optional<QList<ActivityEvent>> decodeActivityEvents(const QByteArray &data);

// Keyed by host name.
std::optional<QByteArray> encodeRemoteProfiles(const QMap<QString, RemoteProfile> &profiles);
std::optional<QMap<QString, RemoteProfile>> decodeRemoteProfiles(const QByteArray &data);

std::optional<QByteArray> encodeRemoteHistoryPoints(const QList<RemoteHistoryPoint> &points);
std::optional<QList<RemoteHistoryPoint>> decodeRemoteHistoryPoints(const QByteArray &data);

std::optional<QByteArray> encodeAIChatMessages(const QList<AIChatMessage> &messages);
std::optional<QList<AIChatMessage>> decodeAIChatMessages(const QByteArray &data);

// Keyed by action type.
std::optional<QByteArray> encodeAITrustRecords(const QMap<QString, AITrustRecord> &records);
std::optional<QMap<QString, AITrustRecord>> decodeAITrustRecords(const QByteArray &data);

std::optional<QByteArray> encodeAIRuleDrafts(const QList<AIRuleDraft> &drafts);
std::optional<QList<AIRuleDraft>> decodeAIRuleDrafts(const QByteArray &data);
