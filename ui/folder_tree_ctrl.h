// CFolderTreeCtrl: the host's whole element hierarchy as a tree.
//
// One top-level item "ルートフォルダ" stands for the root folder (element id
// 0); below it every element of the `folder` table, each under the folder
// that holds it.  Every item carries its element id (kElementIdRole) and its
// element kind (kKindRole: the `element_info.type` value, 0 for the root).
// Folders (kind 0) get their own children; every other kind is a leaf, even
// when other elements name it as their folder.  The hierarchy is read
// completely when the tree is filled; nothing is read on expansion.
//
// Order: each folder's elements are inserted in the order of the statement
// (ORDER BY name), then the folder's direct children are sorted by their text
// ignoring case; items of equal text keep the statement's order.  Only the
// root item starts expanded.
//
// An element placed in two folders shows in both.  A folder whose id is
// already on the path from the root to the folder being filled (a chain of
// `folder` rows that comes back on itself) shows as an item without
// children: it is not filled a second time, so the fill always ends.
//
// The tree reads the database only while it is being filled; selecting and
// reading the selection are pure tree operations.
#pragma once

#include <cstdint>

#include <QTreeWidget>

#include "db/sqliteplus.h"

namespace ui {

class CFolderTreeCtrl : public QTreeWidget {
    Q_OBJECT
  public:
    static constexpr int kElementIdRole = Qt::UserRole;
    static constexpr int kKindRole = Qt::UserRole + 1;

    explicit CFolderTreeCtrl(QWidget* parent = nullptr);

    // Empties the tree and rebuilds it from the database; the root item ends
    // expanded.  A database failure leaves the items read up to then.
    void FillTree(sqliteplus::StatementPtr db);
    // Inserts the elements of folder `fid` under `parent`, descending into
    // sub-folders, and sorts `parent`'s children.  false when a database
    // failure stopped it (one diagnostic line on standard error): the rest of
    // this folder and of every enclosing folder is then neither read nor
    // sorted.
    bool FillFolder(int32_t fid, QTreeWidgetItem* parent, sqliteplus::StatementPtr db);

    // The element id of the selected item; -1 when none is selected.
    int32_t GetSelectedElementId() const;
    // The first item carrying `eid`, searching from `first` along its
    // following siblings, each one's children before the next sibling
    // (display order); nullptr when there is none.
    QTreeWidgetItem* FindItemByElementId(int32_t eid, QTreeWidgetItem* first) const;
    // Selects the first item carrying `eid` in display order, expanding its
    // folders and scrolling it into view.  false, with the selection as it
    // was, when no item carries it.
    bool SelectElement(int32_t eid);

    // The order of a folder's children: by text, ignoring case.
    static bool ItemTextLess(const QString& a, const QString& b);
};

// The tree as the question-set chooser shows it.
class CMyFolderTreeCtrl : public CFolderTreeCtrl {
    Q_OBJECT
  public:
    explicit CMyFolderTreeCtrl(QWidget* parent = nullptr);
};

}  // namespace ui
