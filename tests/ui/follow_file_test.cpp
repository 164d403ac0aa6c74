// The window reads the host file as it is now: an analysis and the chooser
// after the host changed its SQLite 2 file show the new file; a file that
// cannot be read again is reported and the next try after it is good works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "harness.h"
#include "support/fixtures.h"
#include "ui/resources.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::renameOver;
using testsupport::writeFile;

constexpr const char* kSet = "Level 1/Unit 1/Words 1";

// A window on the file at `path`, the host's last set kSet.
struct WindowOnFile : WindowOnFixture {
    explicit WindowOnFile(const fs::path& path) : WindowOnFixture("basic", "", kSet) {
        connection.close();
        connection.open(path.string());
    }
};

// A window on a copy of basic.db in a folder of its own, shown; `copies` is
// how many copies its connection had made when it opened.
struct WindowOnBasicCopy {
    WindowOnBasicCopy() {
        writeFile(file, readFile(dataPath("basic.db")));
        window = std::make_unique<WindowOnFile>(file);
        window->open();
        copies = window->connection.copiesMade();
    }
    ui::CAnalysisDlg& dlg() { return *window->dlg; }
    int newCopies() const { return window->connection.copiesMade() - copies; }

    testsupport::TempDir tmp;
    const fs::path file = tmp / "host.db";
    std::unique_ptr<WindowOnFile> window;
    int copies = 0;
};

// Analyses for user 1, the chosen set, three weeks of March 2006; the report
// and the "sid" diagnostic line.
struct Analysis {
    std::string report;
    std::string sidLine;
};

Analysis Analyse(ui::CAnalysisDlg& dlg) {
    // A window that opened on a file without user 1 lists it as one opened
    // on a file with it, whose list stays as it was read at start-up.
    if (dlg.m_userCombo->findData(1) < 0) dlg.m_userCombo->addItem(QString(), 1);
    dlg.m_userCombo->setCurrentIndex(dlg.m_userCombo->findData(1));
    dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->setChecked(true);
    ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
    ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
    testing::internal::CaptureStdout();
    QTest::mouseClick(dlg.GetDlgItem(ui::IDC_ANALYZE), Qt::LeftButton);
    const std::string diagnostics = testing::internal::GetCapturedStdout();
    dlg.UpdateData(true);
    return {dlg.m_report, diagnostics.substr(0, diagnostics.find('\n'))};
}

// What a window opened afresh on a copy of `fixture` (with its journal, if
// any) reports.
Analysis FreshAnalysis(const std::string& fixture) {
    testsupport::TempDir tmp;
    writeFile(tmp / "host.db", readFile(dataPath(fixture)));
    if (fs::exists(dataPath(fixture + "-journal")))
        writeFile(tmp / "host.db-journal", readFile(dataPath(fixture + "-journal")));
    WindowOnFile fresh(tmp / "host.db");
    return Analyse(fresh.open());
}

TEST(WindowFollowsTheFile, AnalysisAfterTheHostChangedTheFileReportsTheNewFile) {
    const struct {
        const char* name;
        const char* after;       // the file's new bytes
        bool inPlace;            // written into the file, else renamed over it
        const char* journal;     // a journal that appears beside it, or nullptr
        const char* reportedAs;  // the fixture whose report the window must give
    } cases[] = {
        {"another file renamed over it", "overflow.db", false, nullptr, "overflow.db"},
        // The set's path no longer resolves: the scope is as for a set that
        // did not resolve at start-up.
        {"other bytes written into it", "empty.db", true, nullptr, "empty.db"},
        {"torn by a write, its journal beside it", "hot/hot.db", false, "hot/hot.db-journal",
         "overflow.db"},
    };
    MessageBoxScript boxes;
    const Analysis basic = FreshAnalysis("basic.db");
    ASSERT_EQ(basic.sidLine, "sid : 107");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis expected = FreshAnalysis(c.reportedAs);
        ASSERT_NE(expected.report, basic.report);
        WindowOnBasicCopy w;
        const fs::path& file = w.file;
        ui::CAnalysisDlg& dlg = w.dlg();

        for (int press = 0; press < 2; ++press) EXPECT_EQ(Analyse(dlg).report, basic.report);
        EXPECT_EQ(w.newCopies(), 0) << "the unchanged file was read again";

        c.inPlace ? writeFile(file, readFile(dataPath(c.after)))
                  : renameOver(file, readFile(dataPath(c.after)));
        if (c.journal) writeFile(file.string() + "-journal", readFile(dataPath(c.journal)));
        const Analysis now = Analyse(dlg);
        EXPECT_EQ(now.report, expected.report);
        EXPECT_EQ(now.sidLine, expected.sidLine);
        EXPECT_EQ(dlg.item<QLineEdit>(ui::IDC_SECTION_PATH)->text().toStdString(), kSet);
        EXPECT_EQ(w.newCopies(), 1);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// A file that cannot be read again fails the analysis and the chooser with a
// message that says why; the report box stays empty, the window keeps its
// copy, and once the file is good again both work on the new file.
TEST(WindowFollowsTheFile, AFileThatCannotBeReadAgainIsReportedAndTheNextTryWorks) {
    MessageBoxScript boxes;
    WindowOnBasicCopy w;
    const fs::path& file = w.file;
    ui::CAnalysisDlg& dlg = w.dlg();
    int chooserRuns = 0;
    int elementsSeen = -1;
    dlg.setSectionChooser([&](const sqliteplus::StatementPtr& db, int32_t current, QWidget*) {
        ++chooserRuns;
        auto cursor = db->query("SELECT count(*) FROM element_info");
        elementsSeen = cursor->next() ? cursor->getInt(0) : -1;
        return std::optional<int32_t>(current);
    });
    auto elementsIn = [](const char* fixture) {
        sqliteplus::SqliteConnection c;
        c.open(dataPath(fixture).string());
        auto cursor = c.createStatement()->query("SELECT count(*) FROM element_info");
        return cursor->next() ? cursor->getInt(0) : -1;
    };
    ASSERT_EQ(Analyse(dlg).sidLine, "sid : 107");

    renameOver(file, testsupport::randomBytes(8192));
    QStringList titles;
    QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    const Analysis failed = Analyse(dlg);
    dlg.item<QPushButton>(ui::IDC_SELECT_SECTION)->click();
    const std::string why = "Orvalis のデータベースを読み込めませんでした。\n詳細: Can't open " +
                            file.string() + ": not an SQLite 2 or SQLite 3 database file";
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text.toStdString(), why);
        EXPECT_EQ(box.caption.toStdString(), "orvtamo");
        EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
        EXPECT_EQ(box.owner, &dlg);
    }
    EXPECT_EQ(failed.report, "");
    EXPECT_TRUE(dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());
    EXPECT_EQ(titles.front().toStdString(), "準備中");
    EXPECT_EQ(dlg.windowTitle(), ui::CAnalysisDlg::StandardTitle());
    EXPECT_EQ(chooserRuns, 0);
    EXPECT_EQ(dlg.m_sectionId, 107);
    EXPECT_EQ(w.newCopies(), 0);

    renameOver(file, readFile(dataPath("overflow.db")));
    dlg.item<QPushButton>(ui::IDC_SELECT_SECTION)->click();
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(elementsSeen, elementsIn("overflow.db"));
    EXPECT_NE(elementsSeen, elementsIn("basic.db"));
    EXPECT_EQ(Analyse(dlg).report, FreshAnalysis("overflow.db").report);
    EXPECT_EQ(boxes.shown.size(), 2u);

    // The set gone and back: its id follows the path in the box.
    writeFile(file, readFile(dataPath("empty.db")));
    EXPECT_EQ(Analyse(dlg).sidLine, "sid : -1");
    writeFile(file, readFile(dataPath("basic.db")));
    EXPECT_EQ(Analyse(dlg).sidLine, "sid : 107");
    EXPECT_EQ(w.newCopies(), 3);
}

}  // namespace
