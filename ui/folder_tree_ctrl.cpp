/*
 * Builds the tree by recursion, one query for each folder filled, and stores id and kind in the
 * items' data roles. FillTree makes the root item and FillFolder does the rest; the lookups then
 * walk the items alone. While a nested folder is read, the cursors of all folders above it stay
 * open.
 */
#include "ui/folder_tree_ctrl.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdio>

#include "model/schema.h"

namespace ui {
namespace {

constexpr const char* kFolderContents =
    "SELECT e.eid, type, name FROM element_info as e, folder as f WHERE e.eid = f.eid AND f.fid = "
    "%d ORDER BY name";

int32_t ElementIdOf(const QTreeWidgetItem* item) {
    return item->data(0, CFolderTreeCtrl::kElementIdRole).toInt();
}

QTreeWidgetItem* NewItem(const QString& text, int32_t eid, int32_t kind) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, CFolderTreeCtrl::kElementIdRole, eid);
    item->setData(0, CFolderTreeCtrl::kKindRole, kind);
    return item;
}

// Whether folder `eid` is `item` or one of its ancestors: the folders being
// filled at the moment are exactly the items from the root down to `item`.
bool IsOnPath(const QTreeWidgetItem* item, int32_t eid) {
    // With folder 5 holding 7 and 7 holding 5, the walk from item 7 meets 7, then 5, so the inner
    // 5 is not filled again.
    for (; item; item = item->parent())
        if (ElementIdOf(item) == eid) return true;
    return false;
}

void SortChildren(QTreeWidgetItem* parent) {
    // takeChildren hands the items over without deleting them, and addChildren gives them back in
    // the new order. The sort must be stable to keep the query's order among equal texts.
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return CFolderTreeCtrl::ItemTextLess(a->text(0), b->text(0));
                     });
    parent->addChildren(children);
}

}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The widget's own sorting would override the order SortChildren sets.
    setSortingEnabled(false);
}

bool CFolderTreeCtrl::ItemTextLess(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void CFolderTreeCtrl::FillTree(sqliteplus::StatementPtr db) {
    clear();
    QTreeWidgetItem* root = NewItem(QStringLiteral("ルートフォルダ"), schema::kRootFolder,
                                    static_cast<int32_t>(schema::ElementKind::Folder));
    addTopLevelItem(root);
    FillFolder(schema::kRootFolder, root, db);
    // Runs whatever FillFolder returned, so a partly read tree opens too.
    root->setExpanded(true);
}

bool CFolderTreeCtrl::FillFolder(int32_t fid, QTreeWidgetItem* parent,
                                 sqliteplus::StatementPtr db) {
    try {
        sqliteplus::CursorPtr rows = db->query(fmt::sprintf(kFolderContents, fid));
        while (rows->next()) {
            const int32_t eid = rows->getInt(0);
            const int32_t kind = rows->getInt(1);
            const QString name = QString::fromStdString(rows->getString(2));
            QTreeWidgetItem* item = NewItem(name, eid, kind);
            // Attached before descending: IsOnPath climbs the parent links, and the tree then owns
            // the item even if a later read fails.
            parent->addChild(item);
            // The test starts at parent, not at item, which carries eid itself and would always
            // match.
            if (kind != static_cast<int32_t>(schema::ElementKind::Folder) || IsOnPath(parent, eid))
                continue;
            // The sub-folder's statement runs on the same handle while this
            // folder's cursor stays open.
            if (!FillFolder(eid, item, db)) return false;
        }
    } catch (const sqliteplus::SqliteException& e) {
        std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        // Each enclosing call sees false and returns at once, before its own sort.
        return false;
    }
    SortChildren(parent);
    return true;
}

int32_t CFolderTreeCtrl::GetSelectedElementId() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Selection is single, so the first entry is the only one; -1 keeps "none" apart from the
    // root's id 0.
    return selected.isEmpty() ? -1 : ElementIdOf(selected.front());
}

QTreeWidgetItem* CFolderTreeCtrl::FindItemByElementId(int32_t eid, QTreeWidgetItem* first) const {
    if (!first) return nullptr;
    QTreeWidgetItem* parent = first->parent();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    const int start = parent ? parent->indexOfChild(first) : indexOfTopLevelItem(first);
    // Negative when a top-level `first` belongs to another tree.
    if (start < 0) return nullptr;
    for (int i = start; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : topLevelItem(i);
        if (ElementIdOf(item) == eid) return item;
        if (item->childCount() > 0)
            if (QTreeWidgetItem* found = FindItemByElementId(eid, item->child(0))) return found;
    }
    return nullptr;
}

bool CFolderTreeCtrl::SelectElement(int32_t eid) {
    // On an empty tree topLevelItem(0) is nullptr, which the search answers with nullptr.
    QTreeWidgetItem* item = FindItemByElementId(eid, topLevelItem(0));
    if (!item) return false;
    // Starts at the parent, so a selected folder is not itself opened.
    for (QTreeWidgetItem* folder = item->parent(); folder; folder = folder->parent())
        folder->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

CMyFolderTreeCtrl::CMyFolderTreeCtrl(QWidget* parent) : CFolderTreeCtrl(parent) {}

}  // namespace ui
