#pragma once

// The storage analyzer's content inside its card on the Recommended page:
// the analyze button with its busy state, the privacy note until files are
// found, then one row per large file with Reveal, Back Up and Trash.

#include <QUuid>
#include <QWidget>

#include "model/disk_records.h"
#include "ui/kit/keyed_rows.h"

class QLabel;
class BusyIndicator;
class QPushButton;
class SystemMonitor;

// "1.50 GB · ~/Downloads": the size in the user's locale, then the folder.
QString storageSuggestionSizeLine(const StorageOptimizationSuggestion &suggestion);
// A row asks for review only for exactly "Review for removal".
bool isReviewSuggestion(const StorageOptimizationSuggestion &suggestion);

class StorageAnalyzerContent : public QWidget {
  Q_OBJECT
public:
  explicit StorageAnalyzerContent(SystemMonitor &monitor, QWidget *parent = nullptr);
  void sync();

  // Whether the store offers the file actions of the rows.
  static bool fileActionsAvailable();

private:
  QWidget *makeRow();
  void updateRow(QWidget *row, const StorageOptimizationSuggestion &suggestion);

  SystemMonitor &monitor_;
  QPushButton *analyze_;
  BusyIndicator *busy_;
  QLabel *privacy_;
  QWidget *rowsBox_;
  std::unique_ptr<KeyedRows<QUuid, QWidget>> rows_;
};
