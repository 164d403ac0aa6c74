// KeyedLists: the values of a table's rows grouped by key, kept beside the
// copy for the keys' look-up (an ImportPlan's lists, import_plan.h).  The
// rows are noted once, in row order, while the import copies them; the
// lists are read many times after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sqliteplus {

// One list of an ImportPlan in a copy: for each key, the values of its rows
// in row order, or none when one of them is not an integer.
class KeyedLists {
  public:
    // Room for `rows` rows at once, so that noting them never moves the
    // rows noted before (room never used takes no memory until touched).
    void reserve(size_t rows) { values_.reserve(rows); }
    // Notes one row; nullopt for a value that is not an integer.
    void add(int64_t key, std::optional<int64_t> value);
    // Makes the rows noted searchable; called once, after the last add.
    void finish();
    // The values of `key`'s rows: empty for a key in no row, nullopt when
    // one of them is not an integer.
    std::optional<std::span<const int64_t>> find(int64_t key) const;

  private:
    struct Run {
        int64_t key;
        size_t begin;  // its first value's place in values_
    };
    std::vector<Run> runs_;        // rows of one key in a row, until finish
    std::vector<int64_t> values_;  // per row, grouped by key at finish
    std::unordered_map<int64_t, std::pair<size_t, size_t>> ranges_;  // key -> [begin, end)
    std::unordered_set<int64_t> broken_;  // keys with a value that is not an integer
};
// The lists of a copy, by name.
using NamedLists = std::map<std::string, KeyedLists, std::less<>>;

}  // namespace sqliteplus
