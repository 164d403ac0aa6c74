// Test helpers: running a statement through sqliteplus and collecting its
// rows as texts, NULL as nullopt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/sqliteplus.h"
#include "support/fixtures.h"

namespace testsupport {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

inline Rows queryRows(sqliteplus::SqliteConnection& db, const std::string& sql) {
    auto cursor = db.createStatement()->query(sql);
    Rows rows;
    while (cursor->next()) {
        Row row;
        for (int i = 0; i < cursor->getColumnCount(); ++i)
            row.push_back(cursor->isNull(i) ? Value{} : Value{cursor->getString(i)});
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace testsupport
