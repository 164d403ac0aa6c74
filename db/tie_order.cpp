// The tied sets' order: the order in which SQLite 2.8 returns the groups of
//
//   SELECT g, count(c) FROM t WHERE c IN (<set>) GROUP BY g ORDER BY count(c) DESC
//
// worked out on the in-memory copy.  Three steps of the engine decide it.
//
// The scan.  With an index of t whose first column is c (the last such in
// sqlite_master, automatic indexes of PRIMARY KEY and UNIQUE constraints
// included), the engine walks the set in the byte order of its values'
// texts ("1000" < "940") and for each visits the index entries equal to it
// in key order: the index's further columns, then the row id.  Without one
// it scans t in row id order.  Only the host file's own indexes count: the
// copy this program queries has more.
//
// The grouping hash.  Each visited row's g is made a key: for NULL "a", for
// a number "b" and its sortable text, for other text "c" and its bytes, each
// closed by a NUL byte.  The hash of a key runs over all its bytes, each a
// signed char: h = (h << 3) ^ h ^ byte, kept to 31 bits at the end.  The
// table starts with 8 buckets and doubles when it holds more keys than
// buckets, re-placing its elements from the front of its element list.  A
// key placed into a bucket that holds elements goes into the list just
// before the bucket's last-placed element; into an empty bucket, at the
// list's front.  The groups are read from the list's front.
//
// The sort.  ORDER BY takes the groups in the reverse of that reading and
// sorts them stably, so that of equal counts the group listed last comes
// first.
//
// The sortable text of a number makes byte order numeric order: a sign
// ("-" or "0"), the base-64 exponent (r scaled into [0.5/64, 0.5), both
// negated for a negative number, then offset by 1024 and 0.5) as two
// digits, and up to ten base-64 digits of the mantissa; the digits are
// 0-9, A-Z, a-z, "|", "~".
#include "db/tie_order.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "db/sqlite2/schema.h"
#include "db/statement_handle.h"

namespace sqliteplus {
namespace tie_order {
namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz|~";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is a number to SQLite 2: [+-]digits[.digits][(e|E)[+-]digits].
bool isNumber(std::string_view text) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

void appendSortableText(double r, std::string& out) {
    const bool negative = r < 0;
    out += negative ? '-' : '0';
    if (negative) r = -r;
    int e = 0;
    if (r == 0) {
        e = -1024;
    } else {
        // Powers of 64 scale a double exactly, so stepping by one is enough.
        while (r >= 0.5 && e < 1023) r /= 64, ++e;
        while (r < 0.5 / 64 && e > -1024) r *= 64, --e;
    }
    if (negative) e = -e, r = -r;
    e += 1024;
    r += 0.5;
    if (e >= 2048 || r >= 1.0) {
        out.append(12, '~');
        return;
    }
    out += kDigits[(e / 64) % 64];
    out += kDigits[e % 64];
    // Only a negative infinity is left below 0 here: it has no digits.
    for (int n = 0; n < 10 && r > 0; ++n) {
        r *= 64;
        const int digit = static_cast<int>(r);
        out += kDigits[digit];
        r -= digit;
    }
}

std::string numberKey(double r) {
    std::string key = "b";
    appendSortableText(r, key);
    key += '\0';
    return key;
}

}  // namespace

std::string groupKey(const std::optional<std::string>& value) {
    if (!value) return std::string("a\0", 2);
    if (isNumber(*value)) return numberKey(std::strtod(value->c_str(), nullptr));
    std::string key = "c" + *value;
    key += '\0';
    return key;
}

uint32_t keyHash(std::string_view key) {
    uint32_t h = 0;
    for (char c : key)
        h = (h << 3) ^ h ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h & 0x7fffffff;
}

std::vector<std::size_t> hashListOrder(const std::vector<std::string>& keys) {
    std::vector<uint32_t> hashes;
    hashes.reserve(keys.size());
    for (const auto& k : keys) hashes.push_back(keyHash(k));
    std::list<std::size_t> list;
    std::vector<std::list<std::size_t>::iterator> head;  // list.end(): an empty bucket
    auto place = [&](std::size_t k) {
        auto& bucket = head[hashes[k] & (head.size() - 1)];
        bucket = list.insert(bucket == list.end() ? list.begin() : bucket, k);
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (head.empty()) head.assign(8, list.end());
        if (k + 1 > head.size()) {
            std::list<std::size_t> old;
            old.swap(list);
            head.assign(head.size() * 2, list.end());
            for (std::size_t e : old) place(e);
        }
        place(k);
    }
    return {list.begin(), list.end()};
}

std::vector<std::size_t> sortedByCount(const std::vector<int64_t>& counts) {
    std::vector<std::size_t> order(counts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
    return order;
}

}  // namespace tie_order

namespace {

using sqlite2::equalsNoCase;
using sqlite2::quoteName;
using tie_order::groupKey;

// The key of column `i` of the current row, as SQLite 2 built it for a
// numeric column; a text column's values are all texts.
std::string columnKey(sqlite3_stmt* row, int i, bool text) {
    const int type = sqlite3_column_type(row, i);
    if (type == SQLITE_NULL) return std::string("a\0", 2);
    if (!text && type == SQLITE_INTEGER)
        return tie_order::numberKey(static_cast<double>(sqlite3_column_int64(row, i)));
    if (!text && type == SQLITE_FLOAT) return tie_order::numberKey(sqlite3_column_double(row, i));
    std::string value(reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                      static_cast<std::size_t>(sqlite3_column_bytes(row, i)));
    if (text) return "c" + value + '\0';
    return groupKey(value);
}

// The values of a set, compared as the engine compares a numeric column's
// values: a whole number by its value, whatever its type or spelling, any
// other value by its key.  NULL is never in a set.  Whole numbers from 0 to
// kSmall - 1 (ids, mostly) are bits; the set is handed tens of thousands of
// repeats of a few thousand ids.
class ValueSet {
  public:
    void insert(int64_t whole) {
        if (whole < 0 || whole >= kSmall) {
            wholes_.insert(whole);
            return;
        }
        const auto at = static_cast<std::size_t>(whole);
        if (at >= small_.size()) small_.resize(std::max(at + 1, small_.size() * 2));
        small_[at] = true;
    }
    void insert(sqlite3_stmt* row, int i) {
        int64_t whole;
        if (sqlite3_column_type(row, i) == SQLITE_NULL) return;
        if (wholeNumber(row, i, whole))
            insert(whole);
        else
            others_.insert(columnKey(row, i, false));
    }
    bool contains(sqlite3_stmt* row, int i) const {
        int64_t whole;
        if (sqlite3_column_type(row, i) == SQLITE_NULL) return false;
        if (wholeNumber(row, i, whole)) return containsWhole(whole);
        return others_.count(columnKey(row, i, false)) > 0;
    }

  private:
    static constexpr int64_t kSmall = int64_t{1} << 24;  // 2 MiB of bits at most

    bool containsWhole(int64_t whole) const {
        if (whole < 0 || whole >= kSmall) return wholes_.count(whole) > 0;
        const auto at = static_cast<std::size_t>(whole);
        return at < small_.size() && small_[at];
    }

    static bool wholeNumber(sqlite3_stmt* row, int i, int64_t& out) {
        const int type = sqlite3_column_type(row, i);
        if (type == SQLITE_INTEGER) {
            out = sqlite3_column_int64(row, i);
            return true;
        }
        double value;
        if (type == SQLITE_FLOAT) {
            value = sqlite3_column_double(row, i);
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
            if (!text || !tie_order::isNumber(text)) return false;
            value = std::strtod(text, nullptr);
        }
        if (!(value >= -9.0e15 && value <= 9.0e15) ||
            value != static_cast<double>(static_cast<int64_t>(value)))
            return false;
        out = static_cast<int64_t>(value);
        return true;
    }
    std::vector<bool> small_;
    std::unordered_set<int64_t> wholes_;
    std::unordered_set<std::string> others_;
};

// The index of t the engine's search takes: the last of the host file's own
// whose first column is c; nullptr when there is none.
const HostIndex* searchIndex(const StatementPtr& db, const GroupedSearch& search) {
    const HostIndex* index = nullptr;
    for (const HostIndex& candidate : db->connection()->hostIndexes())
        if (equalsNoCase(candidate.table, search.table) &&
            equalsNoCase(candidate.columns.front().name, search.searchColumn))
            index = &candidate;
    return index;
}

// The set, read once: the integers given, or else the plain list its
// SELECT gives; nullopt when it cannot be read.
std::optional<ValueSet> readSet(sqlite3* handle, const GroupedSearch& search) {
    ValueSet set;
    std::optional<std::vector<int64_t>> given;
    if (search.setValues) given = search.setValues();
    if (given) {
        for (int64_t value : *given) set.insert(value);
        return set;
    }
    StatementHandle setRows = prepareStatement(handle, search.setSql);
    if (!setRows) return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(setRows.get())) == SQLITE_ROW) set.insert(setRows.get(), 0);
    if (rc != SQLITE_DONE) return std::nullopt;
    return set;
}

// A group and the place in the scan of its first row: with the index, the
// searched value's text, the further columns' keys (each closed by a NUL,
// so that comparing the joined texts compares them in turn), the row id.
struct FirstRow {
    std::string key;
    std::string position;
    int64_t rowid;
};

// The first row of each group among the rows of t whose searched value is in
// the set, groups in the order first met; nullopt when t cannot be read.  t
// is read whole (in row id order, and without an index only until all
// `groups` groups are met), as the engine's search kept its rows.
std::optional<std::vector<FirstRow>> readFirstRows(sqlite3* handle, const GroupedSearch& search,
                                                   const HostIndex* index, const ValueSet& set,
                                                   std::size_t groups) {
    std::string sql =
        "SELECT rowid, " + quoteName(search.searchColumn) + ", " + quoteName(search.groupColumn);
    if (index)
        for (std::size_t i = 1; i < index->columns.size(); ++i)
            sql += ", " + quoteName(index->columns[i].name);
    sql += " FROM " + quoteName(search.table) + " ORDER BY rowid";
    StatementHandle rows = prepareStatement(handle, sql);
    if (!rows) return std::nullopt;
    sqlite3_stmt* raw = rows.get();

    std::vector<FirstRow> firsts;
    std::unordered_map<std::string, std::size_t> found;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (!set.contains(raw, 1)) continue;
        FirstRow here{columnKey(raw, 2, false), {}, sqlite3_column_int64(raw, 0)};
        if (index) {
            here.position.assign(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(raw, 1)));
            here.position += '\0';
            for (std::size_t i = 1; i < index->columns.size(); ++i)
                here.position += columnKey(raw, static_cast<int>(i) + 2, index->columns[i].text);
        }
        auto [at, added] = found.try_emplace(here.key, firsts.size());
        if (added) {
            firsts.push_back(std::move(here));
            // In row id order the first row met is the first: once every
            // group is met, the rest of the table changes nothing.
            if (!index && firsts.size() == groups) break;
            continue;
        }
        FirstRow& first = firsts[at->second];
        if (std::tie(here.position, here.rowid) < std::tie(first.position, first.rowid))
            first = std::move(here);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return std::nullopt;
    return firsts;
}

// The groups' keys in the order the scan first meets them.
std::vector<std::string> scanOrder(std::vector<FirstRow> firsts) {
    std::stable_sort(firsts.begin(), firsts.end(), [](const FirstRow& a, const FirstRow& b) {
        return std::tie(a.position, a.rowid) < std::tie(b.position, b.rowid);
    });
    std::vector<std::string> scanned;
    scanned.reserve(firsts.size());
    for (FirstRow& first : firsts) scanned.push_back(std::move(first.key));
    return scanned;
}

// The groups' keys in the order the scan first meets them; nullopt when the
// rows cannot be read.
std::optional<std::vector<std::string>> groupsInScanOrder(const StatementPtr& db,
                                                          const GroupedSearch& search,
                                                          std::size_t groups) {
    sqlite3* handle = db->connection()->handle();
    const std::optional<ValueSet> set = readSet(handle, search);
    if (!set) return std::nullopt;
    auto firsts = readFirstRows(handle, search, searchIndex(db, search), *set, groups);
    if (!firsts) return std::nullopt;
    return scanOrder(std::move(*firsts));
}

}  // namespace

void orderTies(const StatementPtr& db, const GroupedSearch& search, std::vector<GroupCount>& rows) {
    auto byCount = [](const GroupCount& a, const GroupCount& b) { return a.count > b.count; };
    std::stable_sort(rows.begin(), rows.end(), byCount);
    if (std::adjacent_find(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.count == b.count;
        }) == rows.end())
        return;
    auto scanned = groupsInScanOrder(db, search, rows.size());
    if (!scanned) return;

    std::unordered_map<std::string, std::size_t> row;  // key -> index in rows
    for (std::size_t i = 0; i < rows.size(); ++i) row.emplace(groupKey(rows[i].group), i);
    const std::vector<std::size_t> listed = tie_order::hashListOrder(*scanned);
    std::vector<int64_t> counts;  // in list order; a group the statement lacks counts 0
    counts.reserve(listed.size());
    for (std::size_t k : listed) {
        auto at = row.find((*scanned)[k]);
        counts.push_back(at == row.end() ? 0 : rows[at->second].count);
    }
    std::vector<GroupCount> ordered;
    ordered.reserve(rows.size());
    std::vector<bool> taken(rows.size(), false);
    for (std::size_t i : tie_order::sortedByCount(counts)) {
        auto at = row.find((*scanned)[listed[i]]);
        if (at == row.end() || taken[at->second]) continue;
        taken[at->second] = true;
        ordered.push_back(rows[at->second]);
    }
    // Rows the scan did not meet keep their place among equal counts, last.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!taken[i]) ordered.push_back(rows[i]);
    std::stable_sort(ordered.begin(), ordered.end(), byCount);
    rows = std::move(ordered);
}

}  // namespace sqliteplus
