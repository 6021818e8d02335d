#pragma once

#include <utility>

// In-place sorting of items [low, high] by an order function giving <0, 0 or >0.
//
// Quicksort with the middle element of the range as pivot and Hoare's partition: sorted,
// reversed and equal runs split evenly. The smaller part is sorted recursively and the larger
// one in the loop, so the stack stays logarithmic; a range that still goes too deep (a
// sequence built to defeat the middle pivot) is finished by heapsort, so no input sorts in
// quadratic time. Items only ever move by swaps: an order function that raises leaves a
// permutation of the items, never a lost or duplicated one. The scans are bounded by the range,
// so an inconsistent order function cannot read outside it. Equal items keep no particular order.

namespace PureSortDetail {

template <class Items, class Compare>
void SiftDown(Items& items, int low, int root, int last, Compare& compare) {
    using std::swap;
    for (;;) {
        int child = low + 2 * (root - low) + 1;
        if (child > last)
            return;
        if (child < last && compare(items[child], items[child + 1]) < 0)
            ++child;
        if (compare(items[root], items[child]) >= 0)
            return;
        swap(items[root], items[child]);
        root = child;
    }
}

template <class Items, class Compare>
void HeapSort(Items& items, int low, int high, Compare& compare) {
    using std::swap;
    for (int root = low + (high - low - 1) / 2; root >= low; --root)
        SiftDown(items, low, root, high, compare);
    for (int last = high; last > low; --last) {
        swap(items[low], items[last]);
        SiftDown(items, low, low, last - 1, compare);
    }
}

template <class Items, class Compare>
void QuickSort(Items& items, int low, int high, Compare& compare, int depthLimit) {
    using std::swap;
    while (low < high) {
        if (depthLimit-- == 0) {
            HeapSort(items, low, high, compare);
            return;
        }
        int i = low;
        int j = high;
        const auto pivot = items[low + (high - low) / 2];
        do {
            while (i < high && compare(items[i], pivot) < 0)
                ++i;
            while (j > low && compare(items[j], pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - low < high - i) {
            if (low < j)
                QuickSort(items, low, j, compare, depthLimit);
            low = i;
        } else {
            if (i < high)
                QuickSort(items, i, high, compare, depthLimit);
            high = j;
        }
    }
}

} // namespace PureSortDetail

template <class Items, class Compare>
void PureSort(Items& items, int count, Compare compare) {
    int depthLimit = 0;
    for (int n = count; n > 1; n >>= 1)
        depthLimit += 2;
    PureSortDetail::QuickSort(items, 0, count - 1, compare, depthLimit + 4);
}
