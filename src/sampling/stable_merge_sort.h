#pragma once

// The one sort used for every named order.
//
// Several orders compare their primary key only outside a tolerance band, so
// they are not strict weak orderings and may even be cyclic. std::sort and
// std::stable_sort are undefined for such comparators (they may read past the
// range). This sort only ever moves elements between the list and a buffer by
// position, so it stays in bounds and terminates whatever `precedes` answers;
// for a strict weak ordering it is an ordinary stable sort.
//
// `precedes(a, b)` answers true when a must stand before b. An element is moved
// ahead of another only when the test says so; ties keep their input order.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace stable_merge_sort_detail {

inline constexpr std::ptrdiff_t kInsertionRun = 16;

// Linear insertion: the inner loop is bounded by the run's start.
template <typename It, typename Precedes>
void insertionSort(It first, It last, Precedes &precedes) {
  if (last - first < 2) return;
  for (It i = first + 1; i != last; ++i) {
    if (!precedes(*i, *(i - 1))) continue;
    auto value = std::move(*i);
    It j = i;
    do {
      *j = std::move(*(j - 1));
      --j;
    } while (j != first && precedes(value, *(j - 1)));
    *j = std::move(value);
  }
}

// Merges [first, middle) and [middle, last); a right element goes first only
// when it precedes the left one, which keeps the sort stable.
template <typename It, typename T, typename Precedes>
void mergeRuns(It first, It middle, It last, std::vector<T> &buffer, Precedes &precedes) {
  buffer.clear();
  std::move(first, middle, std::back_inserter(buffer));
  auto left = buffer.begin();
  const auto leftEnd = buffer.end();
  It right = middle;
  It out = first;
  while (left != leftEnd && right != last) {
    if (precedes(*right, *left)) {
      *out = std::move(*right);
      ++right;
    } else {
      *out = std::move(*left);
      ++left;
    }
    ++out;
  }
  std::move(left, leftEnd, out);
}

} // namespace stable_merge_sort_detail

// Sorts a random-access container (QList, std::vector) in place.
template <typename Container, typename Precedes>
void stableMergeSort(Container &items, Precedes precedes) {
  using namespace stable_merge_sort_detail;
  using T = typename Container::value_type;
  const auto begin = items.begin();
  const std::ptrdiff_t size = items.end() - begin;
  if (size < 2) return;
  for (std::ptrdiff_t start = 0; start < size; start += kInsertionRun)
    insertionSort(begin + start, begin + std::min(start + kInsertionRun, size), precedes);
  std::vector<T> buffer;
  for (std::ptrdiff_t width = kInsertionRun; width < size; width *= 2) {
    for (std::ptrdiff_t start = 0; start + width < size; start += 2 * width) {
      const std::ptrdiff_t end = std::min(start + 2 * width, size);
      mergeRuns(begin + start, begin + start + width, begin + end, buffer, precedes);
    }
  }
}

// A sorted copy; the input stays as it was.
template <typename Container, typename Precedes>
Container stableMergeSorted(Container items, Precedes precedes) {
  stableMergeSort(items, std::move(precedes));
  return items;
}
