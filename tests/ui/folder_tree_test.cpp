// The folder tree: the whole hierarchy of the golden fixtures with element
// ids, each folder's children sorted ignoring case, the odd hierarchies of
// edge.db (an element in two folders, a leaf named as a folder, a cycle),
// selection by element id, and a fill stopped by a database failure.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/fixtures.h"
#include "support/host_file.h"
#include "ui/folder_tree_ctrl.h"

namespace {

using ui::CFolderTreeCtrl;

// One line per item, indented by depth: text, element id, kind, and "+" for
// an expanded item.
void DumpItem(const QTreeWidgetItem* item, int depth, std::string& out) {
    out += std::string(2 * depth, ' ') + item->text(0).toStdString() + " #" +
           std::to_string(item->data(0, CFolderTreeCtrl::kElementIdRole).toInt()) + " k" +
           std::to_string(item->data(0, CFolderTreeCtrl::kKindRole).toInt()) +
           (item->isExpanded() ? " +" : "") + "\n";
    for (int i = 0; i < item->childCount(); ++i) DumpItem(item->child(i), depth + 1, out);
}

std::string Dump(const QTreeWidget& tree) {
    std::string out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) DumpItem(tree.topLevelItem(i), 0, out);
    return out;
}

// The path of texts from the root item to `item`.
std::string PathOf(const QTreeWidgetItem* item) {
    std::string path;
    for (; item; item = item->parent()) path = "/" + item->text(0).toStdString() + path;
    return path;
}

struct TreeOnFixture {
    explicit TreeOnFixture(const char* fixture) { testsupport::OpenFixture(connection, fixture); }
    explicit TreeOnFixture(const testsupport::fs::path& file) { connection.open(file.string()); }
    CFolderTreeCtrl& fill() {
        tree.FillTree(connection.createStatement());
        return tree;
    }
    sqliteplus::SqliteConnection connection;
    CFolderTreeCtrl tree;
};

// A host database in SQLite 3 with only the two tables the tree reads.
constexpr const char* kTreeSchema =
    "CREATE TABLE element_info (eid INTEGER PRIMARY KEY, type INTEGER, name VARCHAR(255));"
    "CREATE TABLE folder (eid INTEGER, fid INTEGER, pos INTEGER);";

// Names whose ORDER BY order (binary) differs from the order ignoring case,
// in two folders; "Beta" and "beta" compare equal.
constexpr const char* kMixedCase =
    "INSERT INTO element_info VALUES (1, 0, 'beta');   INSERT INTO folder VALUES (1, 0, 0);"
    "INSERT INTO element_info VALUES (2, 2, 'Alpha');  INSERT INTO folder VALUES (2, 0, 0);"
    "INSERT INTO element_info VALUES (3, 0, 'gamma');  INSERT INTO folder VALUES (3, 0, 0);"
    "INSERT INTO element_info VALUES (4, 2, 'Delta');  INSERT INTO folder VALUES (4, 0, 0);"
    "INSERT INTO element_info VALUES (5, 2, 'Beta');   INSERT INTO folder VALUES (5, 0, 0);"
    "INSERT INTO element_info VALUES (6, 2, '_under'); INSERT INTO folder VALUES (6, 0, 0);"
    "INSERT INTO element_info VALUES (7, 2, 'zeta');   INSERT INTO folder VALUES (7, 3, 0);"
    "INSERT INTO element_info VALUES (8, 2, 'Eta');    INSERT INTO folder VALUES (8, 3, 0);"
    "INSERT INTO element_info VALUES (9, 2, 'alpha');  INSERT INTO folder VALUES (9, 3, 0);"
    "INSERT INTO element_info VALUES (10, 2, 'Omega'); INSERT INTO folder VALUES (10, 1, 0);";

TEST(FolderTree, ShowsEveryFolderAndSetOfBasicDbUnderTheExpandedRoot) {
    TreeOnFixture t("basic");
    CFolderTreeCtrl& tree = t.fill();
    EXPECT_EQ(Dump(tree),
              "ルートフォルダ #0 k0 +\n"
              "  Level 1 #105 k0\n"
              "    Unit 1 #106 k0\n"
              "      Words 1 #107 k2\n"
              "  SmartLearning #100 k0\n"
              "    1 #101 k2\n"
              "  問題集 #102 k0\n"
              "    例題セットA #103 k2\n"
              "    例題セットB #104 k2\n");
    EXPECT_EQ(tree.GetSelectedElementId(), -1);

    // A second fill rebuilds the tree rather than adding to it.
    tree.SelectElement(107);
    tree.FillTree(t.connection.createStatement());
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree.GetSelectedElementId(), -1);
}

TEST(FolderTree, SortsEachFoldersChildrenByTextIgnoringCase) {
    testsupport::TempDir dir;
    testsupport::buildHostFile(std::string(kTreeSchema) + kMixedCase, dir / "mixed.db");
    TreeOnFixture t(dir / "mixed.db");
    // "_" sorts before the letters as their lower-case forms do; of "Beta"
    // and "beta" the statement's order (binary: "Beta" first) stays.
    EXPECT_EQ(Dump(t.fill()),
              "ルートフォルダ #0 k0 +\n"
              "  _under #6 k2\n"
              "  Alpha #2 k2\n"
              "  Beta #5 k2\n"
              "  beta #1 k0\n"
              "    Omega #10 k2\n"
              "  Delta #4 k2\n"
              "  gamma #3 k0\n"
              "    alpha #9 k2\n"
              "    Eta #8 k2\n"
              "    zeta #7 k2\n");
}

TEST(FolderTree, ShowsTheOddHierarchiesOfEdgeDbAsStoredAndEnds) {
    TreeOnFixture t("edge");
    CFolderTreeCtrl& tree = t.fill();
    // "Shared" (112) is in 問題集 and in Level 1; "Note" (117, kind 5) holds
    // "Hidden" (118) but is a leaf; "Orphan" has no folder row and "Lost
    // child" a folder that does not exist: neither shows.  CycleA holds
    // CycleB, which holds CycleA again: that one is not filled a second time.
    EXPECT_EQ(Dump(tree),
              "ルートフォルダ #0 k0 +\n"
              "  CycleA #115 k0\n"
              "    CycleB #116 k0\n"
              "      CycleA #115 k0\n"
              "  Level 1 #105 k0\n"
              "    Shared #112 k2\n"
              "    Twin #110 k2\n"
              "    Twin #111 k2\n"
              "    Unit 1 #106 k0\n"
              "      Words 1 #107 k2\n"
              "  SmartLearning #100 k0\n"
              "    1 #101 k2\n"
              "  smartlearning #120 k0\n"
              "  問題集 #102 k0\n"
              "     #119 k2\n"
              "    A/B #109 k2\n"
              "    It's mine #108 k2\n"
              "    Note #117 k5\n"
              "    Shared #112 k2\n"
              "    例題セットA #103 k2\n"
              "    例題セットB #104 k2\n");

    // The element in two folders: the first in display order is chosen.
    ASSERT_TRUE(tree.SelectElement(112));
    EXPECT_EQ(PathOf(tree.currentItem()), "/ルートフォルダ/Level 1/Shared");
    EXPECT_EQ(tree.GetSelectedElementId(), 112);
    EXPECT_TRUE(tree.currentItem()->parent()->isExpanded());

    // The cycle: the first CycleA is the top one.
    ASSERT_TRUE(tree.SelectElement(115));
    EXPECT_EQ(PathOf(tree.currentItem()), "/ルートフォルダ/CycleA");
    ASSERT_TRUE(tree.SelectElement(116));
    EXPECT_EQ(PathOf(tree.currentItem()), "/ルートフォルダ/CycleA/CycleB");
    // The leaf's child is in no item.
    EXPECT_FALSE(tree.SelectElement(118));
    EXPECT_EQ(tree.GetSelectedElementId(), 116);
}

TEST(FolderTree, SelectsByElementIdExpandingItsFoldersOrKeepsTheSelection) {
    TreeOnFixture t("basic");
    CFolderTreeCtrl& tree = t.fill();
    tree.resize(300, 200);
    tree.show();
    const struct {
        int32_t eid;
        bool found;
        const char* path;  // of the selected item afterwards; "" for none
    } steps[] = {
        {-1, false, ""},
        {999, false, ""},
        {107, true, "/ルートフォルダ/Level 1/Unit 1/Words 1"},
        {-1, false, "/ルートフォルダ/Level 1/Unit 1/Words 1"},
        {0, true, "/ルートフォルダ"},
        {102, true, "/ルートフォルダ/問題集"},
        {104, true, "/ルートフォルダ/問題集/例題セットB"},
        {999, false, "/ルートフォルダ/問題集/例題セットB"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.eid);
        EXPECT_EQ(tree.SelectElement(step.eid), step.found);
        const QList<QTreeWidgetItem*> selected = tree.selectedItems();
        if (!*step.path) {
            EXPECT_TRUE(selected.isEmpty());
            EXPECT_EQ(tree.GetSelectedElementId(), -1);
            continue;
        }
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(PathOf(selected.front()), step.path);
        EXPECT_EQ(tree.GetSelectedElementId(),
                  selected.front()->data(0, CFolderTreeCtrl::kElementIdRole).toInt());
        // Every folder above it is open, and the item is in view.
        for (QTreeWidgetItem* up = selected.front()->parent(); up; up = up->parent())
            EXPECT_TRUE(up->isExpanded());
        EXPECT_TRUE(tree.viewport()->rect().intersects(tree.visualItemRect(selected.front())));
    }
    // Selecting expands; it never collapses what the user opened.
    EXPECT_TRUE(tree.topLevelItem(0)->child(0)->child(0)->isExpanded());

    // Searching from an item covers it, its following siblings and their
    // children, not what comes before it.
    QTreeWidgetItem* root = tree.topLevelItem(0);
    QTreeWidgetItem* smart = root->child(1);
    EXPECT_EQ(tree.FindItemByElementId(101, smart), smart->child(0));
    EXPECT_EQ(tree.FindItemByElementId(104, smart), root->child(2)->child(1));
    EXPECT_EQ(tree.FindItemByElementId(107, smart), nullptr);
    EXPECT_EQ(tree.FindItemByElementId(107, nullptr), nullptr);
}

TEST(FolderTree, EmptyFolderTableShowsTheRootAlone) {
    testsupport::TempDir dir;
    testsupport::buildHostFile(
        std::string(kTreeSchema) + "INSERT INTO element_info VALUES (5, 2, 'Loose');",
        dir / "empty.db");
    TreeOnFixture t(dir / "empty.db");
    testsupport::CaptureStream err(stderr);
    CFolderTreeCtrl& tree = t.fill();
    EXPECT_EQ(Dump(tree), "ルートフォルダ #0 k0 +\n");
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(tree.SelectElement(0));
    EXPECT_EQ(tree.GetSelectedElementId(), 0);
}

// A handle whose statements fail once their text contains `trigger`.
class FailingStatement : public sqliteplus::SqliteStatement {
  public:
    FailingStatement(sqliteplus::SqliteConnection* connection, std::string trigger)
        : SqliteStatement(connection), trigger_(std::move(trigger)) {}
    sqliteplus::CursorPtr query(const std::string& sql) override {
        if (sql.find(trigger_) != std::string::npos)
            throw sqliteplus::QueryException("disk I/O error", 10);
        return SqliteStatement::query(sql);
    }

  private:
    std::string trigger_;
};

TEST(FolderTree, DatabaseFailureStopsTheFillWhereItHappenedWithOneDiagnosticLine) {
    testsupport::TempDir dir;
    testsupport::buildHostFile(std::string(kTreeSchema) + kMixedCase, dir / "mixed.db");
    TreeOnFixture t(dir / "mixed.db");
    {
        // Folder "beta" (1) fails: the root keeps the rows read before it in
        // the statement's order, unsorted, and "gamma" is never read.
        testsupport::CaptureStream err(stderr);
        t.tree.FillTree(std::make_shared<FailingStatement>(&t.connection, "f.fid = 1 "));
        EXPECT_EQ(err.text(), "QueryException : disk I/O error\n");
        EXPECT_EQ(Dump(t.tree),
                  "ルートフォルダ #0 k0 +\n"
                  "  Alpha #2 k2\n"
                  "  Beta #5 k2\n"
                  "  Delta #4 k2\n"
                  "  _under #6 k2\n"
                  "  beta #1 k0\n");
    }
    {
        // A database without the tables: the root alone.
        testsupport::buildHostFile("CREATE TABLE other (x INTEGER);", dir / "foreign.db");
        TreeOnFixture foreign(dir / "foreign.db");
        testsupport::CaptureStream err(stderr);
        EXPECT_EQ(Dump(foreign.fill()), "ルートフォルダ #0 k0 +\n");
        const std::string line = err.text();
        EXPECT_EQ(line.rfind("QueryException : ", 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

}  // namespace
