// The tied sets' order: the order in which the host's engine, SQLite 2.8,
// returns the groups of
//
//   SELECT g, count(c) FROM t WHERE c IN (<set>) GROUP BY g ORDER BY count(c) DESC
//
// (the report's question sets ranked by the questions studied in them).
// Groups of equal counts come back in an order the engine makes up from how
// it visits the rows of t, how its grouping hash lists the groups and how its
// sort keeps ties; SQLite 3 orders them otherwise.  orderTies puts the rows
// of such a statement, as this connection returned them, into SQLite 2.8's
// order, from the indexes the host file declares (the connection's
// hostIndexes) and the rows the search finds on the in-memory copy.  The
// engine's facts it is built from are below (tie_order), for their tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqliteplus.h"

namespace sqliteplus {

// The statement's parts: t, c, g, and the set: the integers `setValues`
// gives (called only when the set is needed), or, without it or when it
// gives nullopt, the values the first column of the SELECT `setSql` lists.
// Repeated values do not matter: a SELECT that leaves them in costs less
// than one that removes them with GROUP BY or DISTINCT.
struct GroupedSearch {
    std::string table;
    std::string searchColumn;
    std::string groupColumn;
    std::string setSql;
    std::function<std::optional<std::vector<int64_t>>()> setValues;
};

// One row of the statement: the group's value as text (nullopt for NULL)
// and its count.
struct GroupCount {
    std::optional<std::string> group;
    int64_t count = 0;
};

// Sorts `rows` (the statement's rows in any order) by count, most first, and
// rows of equal counts into SQLite 2.8's order.  Only when two counts are
// equal does it read the set (unless given) and t; if that read fails,
// equal counts keep the order given.
void orderTies(const StatementPtr& db, const GroupedSearch& search, std::vector<GroupCount>& rows);

namespace tie_order {

// The key SQLite 2 builds for a value of a numeric column, its final NUL
// included: "a" for NULL, "b" and the sortable text for a number, "c" and
// the bytes for any other text.
std::string groupKey(const std::optional<std::string>& value);

// The hash of a key, over all its bytes.
uint32_t keyHash(std::string_view key);

// The order in which the grouping hash lists `keys` (distinct, in the order
// they were first met), as indexes into `keys`.
std::vector<std::size_t> hashListOrder(const std::vector<std::string>& keys);

// The statement's order of groups listed by the hash with `counts` (in list
// order): the list reversed, then stably sorted by count, most first; as
// indexes into `counts`.
std::vector<std::size_t> sortedByCount(const std::vector<int64_t>& counts);

}  // namespace tie_order
}  // namespace sqliteplus
