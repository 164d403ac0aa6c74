// KeyedLists: the values of a table's rows grouped by key, kept beside the
// copy for the keys' look-up.
//
// Rows are noted in row order: the values in one array, and where each run
// of rows with the same key begins.  A host table's rows of one key mostly
// come together (a session's answers are written at its end), so finish()
// usually finds each key in one run and only records where it lies; when a
// key comes back after another, the runs are sorted by key, stably, and the
// values laid out again, so that each key's values keep their row order.
#include "db/keyed_lists.h"

#include <algorithm>

namespace sqliteplus {

void KeyedLists::add(int64_t key, std::optional<int64_t> value) {
    if (!value) {
        broken_.insert(key);
        return;
    }
    if (runs_.empty() || runs_.back().key != key) runs_.push_back({key, values_.size()});
    values_.push_back(*value);
}

void KeyedLists::finish() {
    auto end = [&](size_t run) {
        return run + 1 < runs_.size() ? runs_[run + 1].begin : values_.size();
    };
    ranges_.reserve(runs_.size());
    bool scattered = false;
    for (size_t run = 0; run < runs_.size() && !scattered; ++run)
        scattered = !ranges_.try_emplace(runs_[run].key, runs_[run].begin, end(run)).second;
    if (scattered) {
        std::vector<size_t> order(runs_.size());
        for (size_t run = 0; run < order.size(); ++run) order[run] = run;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return runs_[a].key < runs_[b].key; });
        std::vector<int64_t> values;
        values.reserve(values_.size());
        ranges_.clear();
        for (size_t run : order) {
            auto range = ranges_.try_emplace(runs_[run].key, values.size(), values.size()).first;
            values.insert(values.end(),
                          values_.begin() + static_cast<std::ptrdiff_t>(runs_[run].begin),
                          values_.begin() + static_cast<std::ptrdiff_t>(end(run)));
            range->second.second = values.size();
        }
        values_ = std::move(values);
    }
    runs_.clear();
    runs_.shrink_to_fit();
}

std::optional<std::span<const int64_t>> KeyedLists::find(int64_t key) const {
    if (broken_.count(key)) return std::nullopt;
    auto range = ranges_.find(key);
    if (range == ranges_.end()) return std::span<const int64_t>();
    return std::span<const int64_t>(values_.data() + range->second.first,
                                    range->second.second - range->second.first);
}

}  // namespace sqliteplus
