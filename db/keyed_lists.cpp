// KeyedLists: the values of a table's rows grouped by key, kept beside the
// copy for the keys' look-up.
//
// Rows are noted in row order as two parallel arrays.  A host table's rows
// of one key mostly come together (a session's answers are written at its
// end), so finish() usually finds each key in one run and only records the
// run; when a key comes back after another, the rows are sorted by key,
// stably, so that each key's values keep their row order.
#include <algorithm>
#include <numeric>

#include "db/sqliteplus.h"

namespace sqliteplus {

void KeyedLists::add(int64_t key, std::optional<int64_t> value) {
    if (!value) {
        broken_.insert(key);
        return;
    }
    keys_.push_back(key);
    values_.push_back(*value);
}

void KeyedLists::finish() {
    auto recordRuns = [&] {
        ranges_.clear();
        for (size_t begin = 0, end; begin < keys_.size(); begin = end) {
            end = begin + 1;
            while (end < keys_.size() && keys_[end] == keys_[begin]) ++end;
            if (!ranges_.try_emplace(keys_[begin], begin, end).second) return false;
        }
        return true;
    };
    if (!recordRuns()) {
        std::vector<size_t> order(keys_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys_[a] < keys_[b]; });
        std::vector<int64_t> keys(order.size()), values(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            keys[i] = keys_[order[i]];
            values[i] = values_[order[i]];
        }
        keys_ = std::move(keys);
        values_ = std::move(values);
        recordRuns();
    }
    keys_.clear();
    keys_.shrink_to_fit();
    values_.shrink_to_fit();
}

std::optional<std::span<const int64_t>> KeyedLists::find(int64_t key) const {
    if (broken_.count(key)) return std::nullopt;
    auto range = ranges_.find(key);
    if (range == ranges_.end()) return std::span<const int64_t>();
    return std::span<const int64_t>(values_.data() + range->second.first,
                                    range->second.second - range->second.first);
}

}  // namespace sqliteplus
