#pragma once

// Keeps one row widget per record key inside a box layout: a refresh
// updates the rows whose key is still present in place, makes rows only for
// new keys, deletes the rows of keys that left and puts the rows in the
// records' order. A row therefore keeps its focus, hover and scroll state
// across refreshes.

#include <QBoxLayout>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

template <typename Key, typename Row> class KeyedRows {
public:
  // Rows go into `layout` starting at `firstIndex`.
  KeyedRows(QBoxLayout *layout, int firstIndex = 0) : layout_(layout), first_(firstIndex) {}

  template <typename Records, typename KeyOf, typename Make, typename Update>
  void reconcile(const Records &records, KeyOf keyOf, Make make, Update update) {
    QHash<Key, Row *> next;
    QList<Row *> order;
    for (const auto &record : records) {
      const Key key = keyOf(record);
      if (next.contains(key)) continue; // a repeated key keeps its first record
      Row *row = rows_.take(key);
      if (!row) row = make(record);
      update(row, record);
      next.insert(key, row);
      order.append(row);
    }
    for (Row *gone : std::as_const(rows_)) {
      layout_->removeWidget(gone);
      delete gone;
    }
    for (int i = 0; i < order.size(); ++i) {
      Row *row = order.at(i);
      if (layout_->indexOf(row) != first_ + i) {
        layout_->removeWidget(row);
        layout_->insertWidget(first_ + i, row);
      }
      if (row->isHidden()) row->show();
    }
    rows_ = std::move(next);
    order_ = std::move(order);
  }

  const QList<Row *> &rows() const { return order_; }
  Row *row(const Key &key) const { return rows_.value(key); }
  int size() const { return static_cast<int>(order_.size()); }

private:
  QBoxLayout *layout_;
  int first_;
  QHash<Key, Row *> rows_;
  QList<Row *> order_;
};
