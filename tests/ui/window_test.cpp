// The analysis window: start-up from the host's values and the settings, the
// analysis through the window, its refusal without a user, the menu, the
// title, and the date-time pickers' seconds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "harness.h"
#include "support/fixtures.h"
#include "support/host_file.h"
#include "ui/about_dlg.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;

// The window shows this title at rest. An analysis replaces it while it runs and puts it back
// however it ends, with a report, a refusal or a failure.
constexpr const char* kStandardTitle = "ORV Quillet Ver.1.0.0";

TEST(AnalysisWindow, StartsWithTheHostsUserAndSetTheLast24HoursAndTheSettings) {
    // The clock is pinned before the window opens, because the window fills its pickers from the
    // current time: 10:15:30 here gives the "10:15" expected of the end picker below.
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    WindowOnFixture w("basic", "suzuki", "問題集/例題セットA");
    w.settings.includeUnlearned = false;
    // Only slots 0 and 3 hold times. The others cover both kinds of empty slot, 0 and -1, and
    // neither may reach the history list.
    w.settings.copyTimeHistory = {int32_t(Local("2006-03-20 08:00:00")),
                                  -1,
                                  0,
                                  int32_t(Local("2006-03-13 21:30:15")),
                                  -1,
                                  -1,
                                  -1,
                                  -1,
                                  -1,
                                  -1};
    // The capture covers the opening alone. It has to be ended by GetCapturedStdout before another
    // one can start, and its text is compared at the end of the test.
    testing::internal::CaptureStdout();
    ui::CAnalysisDlg& dlg = w.open();
    const std::string diagnostics = testing::internal::GetCapturedStdout();

    EXPECT_EQ(dlg.windowTitle().toStdString(), kStandardTitle);
    // Users in the database's order, uid as item data; "suzuki" ignoring case picks the first.
    ASSERT_EQ(dlg.m_userCombo->count(), 3);
    EXPECT_EQ(dlg.m_userCombo->itemText(0).toStdString(), "山田太郎");
    // The uids run from 1 while the rows run from 0, so row 0 carries uid 1 and row 2 carries uid
    // 3. Code that needs a user must read the item data, not the row.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.m_userCombo->itemData(i).toInt(), i + 1);
    EXPECT_EQ(dlg.m_userCombo->currentIndex(), 1);
    ExpectOpenedAsTheHostLeftIt(dlg);
    EXPECT_EQ(dlg.m_toTime->text().toStdString(), "10:15");
    EXPECT_EQ(dlg.m_presetCombo->currentIndex(), 0);
    EXPECT_EQ(dlg.m_presetCombo->count(), 12);

    EXPECT_FALSE(dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->isChecked());
    EXPECT_TRUE(dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());

    // History: slots with values above 0, in slot order, nothing selected.
    ASSERT_EQ(dlg.m_historyCombo->count(), 2);
    EXPECT_EQ(dlg.m_historyCombo->itemText(0).toStdString(), "2006/03/20(月) 08:00");
    // The time from slot 3 has moved up to row 1, as empty slots leave no gap. The label stops at
    // the minutes, but the item data keeps the full value, here with its 15 seconds.
    EXPECT_EQ(dlg.m_historyCombo->itemData(1).toInt(), Local("2006-03-13 21:30:15"));
    EXPECT_EQ(dlg.m_historyCombo->currentIndex(), -1);

    EXPECT_EQ(dlg.GetDlgItem(ui::IDC_HISTORY)->toolTip().toStdString(),
              "クリップボードにコピーした日時の履歴です");
    for (int id : {ui::IDC_PRESET, ui::IDC_USER, ui::IDC_REPORT, ui::IDC_NOW})
        EXPECT_TRUE(dlg.GetDlgItem(id)->toolTip().isEmpty()) << id;

    // The whole output is compared, so one more line printed while the window opens fails the
    // test.
    EXPECT_EQ(diagnostics,
              "default-username : /suzuki/\nlast-section : /問題集/例題セットA/\nadd\n");
}

TEST(AnalysisWindow, PreselectsTheFirstUserBeginningWithTheHostsNameInAnyCase) {
    // "SUZUKI" fits both suzuki and Suzuki Hanako, and the earlier row wins; "suzuki h" fits only
    // the longer name, row 2. "suzukix" goes beyond suzuki and fits nobody, so the match runs one
    // way: the user's name must begin with the host's, not the reverse.
    const struct {
        const char* name;
        int index;
    } cases[] = {{"SUZUKI", 1}, {"suzuki h", 2}, {"山田", 0}, {"tanaka", -1}, {"suzukix", -1}};
    for (const auto& c : cases) {
        // The user is preselected while the window opens, so each name needs a window of its own.
        WindowOnFixture w("basic", c.name, "");
        ui::CAnalysisDlg& dlg = w.open();
        EXPECT_EQ(dlg.m_userCombo->currentIndex(), c.index) << c.name;
        EXPECT_EQ(dlg.m_sectionId, -1);
        EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->isChecked());
    }
}

// The request of tests/data/reports/basic-03.json, set by hand in the window.
TEST(AnalysisWindow, ReportThroughTheWindowIsTheGoldenReport) {
    WindowOnFixture w("basic", "", "問題集/例題セットA");
    ui::CAnalysisDlg& dlg = w.open();
    // The id was looked up from the path handed over by the host. The report depends on it, so the
    // test stops here if the lookup fails.
    ASSERT_EQ(dlg.m_sectionId, 103);
    // The user is found by uid rather than by row, so the choice does not depend on the order of
    // the list.
    const int user = dlg.m_userCombo->findData(1);
    ASSERT_GE(user, 0);
    dlg.m_userCombo->setCurrentIndex(user);
    // The date pickers' time of day and the time pickers' date play no part.
    dlg.m_fromDate->setDateTime(
        QDateTime::fromString("2006-03-07 13:14:15", "yyyy-MM-dd HH:mm:ss"));
    dlg.m_fromTime->setDateTime(
        QDateTime::fromString("2001-01-01 00:00:00", "yyyy-MM-dd HH:mm:ss"));
    dlg.m_toDate->setDateTime(QDateTime::fromString("2006-03-27 01:02:03", "yyyy-MM-dd HH:mm:ss"));
    dlg.m_toTime->setDateTime(QDateTime::fromString("2010-10-10 23:59:59", "yyyy-MM-dd HH:mm:ss"));
    dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->setChecked(true);
    dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->setChecked(true);

    // The titles are gathered from the change signal because the intermediate ones are gone again
    // by the time the click returns.
    QStringList titles;
    QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    const std::string expected = readFile(std::string(ORV_TEST_DATA) + "/reports/basic-03.txt");
    // The second press starts with a report already in the box. It must go through the same titles
    // and replace the text, not append to it.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        titles.clear();
        testing::internal::CaptureStdout();
        QTest::mouseClick(dlg.GetDlgItem(ui::IDC_ANALYZE), Qt::LeftButton);
        const std::string diagnostics = testing::internal::GetCapturedStdout();
        EXPECT_EQ(titles, QStringList({"準備中", "生成中", kStandardTitle}));
        // rfind with position 0 tests for a prefix, so later diagnostics are left open. The two
        // numbers are 2006-03-07 00:00:00 and 2006-03-27 23:59:59 at UTC+9, 21 days less one
        // second apart; in another time zone they would differ.
        EXPECT_EQ(diagnostics.rfind("sid : 103\n期間 : 1141657200 to 1143471599\n", 0), 0u)
            << diagnostics;
        // UpdateData(true) carries the controls' contents into the members; m_report is read only
        // after it.
        dlg.UpdateData(true);
        EXPECT_EQ(dlg.m_report, expected);
    }
}

TEST(AnalysisWindow, RefusesWithoutAUser) {
    // The script records each message box in `shown`, which lets the test go on after the click
    // and inspect text, caption, buttons and owner.
    MessageBoxScript boxes;
    WindowOnFixture w("basic", "nobody", "");
    ui::CAnalysisDlg& dlg = w.open();
    ASSERT_EQ(dlg.m_userCombo->currentIndex(), -1);
    // Without some text in the box beforehand, the check for an empty report below would prove
    // nothing: it shows that a refusal also clears the previous report.
    dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->setPlainText("an earlier report");
    QStringList titles;
    QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });

    dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), "ユーザを選んでください");
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), "orvtamo");
    EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[0].owner, &dlg);
    EXPECT_TRUE(dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());
    // 生成中 is absent: the refusal comes in the preparing stage, before any report is generated.
    EXPECT_EQ(titles, QStringList({"準備中", kStandardTitle}));
}

// Enter presses the default button 1001, except in the report box, where it
// starts a new line.
TEST(AnalysisWindow, EnterStartsTheAnalysisExceptInTheReportBox) {
    MessageBoxScript boxes;  // no user: each analysis ends in one message box
    WindowOnFixture w("basic", "nobody", "");
    ui::CAnalysisDlg& dlg = w.open();
    auto* report = dlg.item<QPlainTextEdit>(ui::IDC_REPORT);
    report->setFocus();
    QTest::keyClicks(report, "ab");
    QTest::keyClick(report, Qt::Key_Return);
    QTest::keyClicks(report, "cd");
    EXPECT_TRUE(boxes.shown.empty());
    dlg.UpdateData(true);
    // The Return typed in the box is one line break, which reaches m_report as CR LF. The report
    // text uses the same line ends in the member.
    EXPECT_EQ(dlg.m_report, "ab\r\ncd");

    // The same key from another control goes to the default button instead. The single message box
    // is the trace of the analysis it started.
    dlg.m_userCombo->setFocus();
    QTest::keyClick(dlg.m_userCombo, Qt::Key_Return);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), "ユーザを選んでください");
}

// The one failure the report does not absorb (the never-studied count, here
// without a section table) ends the analysis with a message box: no report,
// the standard title.
TEST(AnalysisWindow, AnalysisThatFailsShowsAMessageAndNoReport) {
    MessageBoxScript boxes;
    // Declared before the window fixture, the folder is destroyed after it, so it outlives the
    // connection to the file inside.
    testsupport::TempDir dir;
    const auto path = dir / "nosection.db";
    // The file is the usual fixture with one statement appended, so users and logs are there and
    // the missing table is the only difference.
    testsupport::buildHostFile(
        testsupport::readFile(testsupport::dataPath("basic.sql")) + "DROP TABLE section;", path);
    WindowOnFixture w("basic", "", "");
    // The connection is switched to the other file before open(), since the window reads its users
    // from it while opening.
    w.connection.close();
    w.connection.open(path.string());
    ui::CAnalysisDlg& dlg = w.open();
    // A user must be selected. Otherwise the click would end in the refusal, which also shows one
    // OK box with the same caption and leaves an empty report, and the failure would go untested.
    ASSERT_EQ(dlg.m_userCombo->currentIndex(), 0);
    dlg.item<QRadioButton>(ui::IDC_SCOPE_ALL)->setChecked(true);
    ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, Local("2006-03-07 00:00:00"));
    ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, Local("2006-03-27 23:59:59"));
    QStringList titles;
    QObject::connect(&dlg, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });

    dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), "orvtamo");
    EXPECT_TRUE(dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->toPlainText().isEmpty());
    // front() needs a non-empty list, hence the ASSERT. Only the first and the final title are
    // fixed here; the refusal test pins the whole sequence.
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.front().toStdString(), "準備中");
    EXPECT_EQ(dlg.windowTitle().toStdString(), kStandardTitle);
}

// Every way of closing stores the flag and the history in the settings.
TEST(AnalysisWindow, ClosingByExitEscOrCloseBoxStoresTheSettings) {
    const char* ways[] = {"exit", "escape", "close box"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        WindowOnFixture w;
        w.settings.includeUnlearned = true;
        // Opening takes the values above 0 in slot order, 500, 400 and 300. Closing writes them
        // back from slot 0 on and fills the rest with -1, so the gaps disappear.
        w.settings.copyTimeHistory = {-1, 500, -1, 400, -1, -1, -1, -1, -1, 300};
        ui::CAnalysisDlg& dlg = w.open();
        // The box is set against the stored true, so a false in the settings can only come from
        // the store on closing.
        dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->setChecked(false);
        if (std::string(way) == "exit")
            dlg.FindCommand(ui::ID_APP_EXIT)->trigger();
        else if (std::string(way) == "escape")
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        // QDialog::Rejected is 0 too, so a caller cannot tell the ways of closing apart by the
        // result.
        EXPECT_EQ(dlg.result(), std::string(way) == "exit" ? 0 : int(QDialog::Rejected));
        EXPECT_FALSE(w.settings.includeUnlearned);
        const std::array<int32_t, 10> expected = {500, 400, 300, -1, -1, -1, -1, -1, -1, -1};
        EXPECT_EQ(w.settings.copyTimeHistory, expected);
    }
}

TEST(AnalysisWindow, MenuShowsAboutBoxAndOptionsMessage) {
    MessageBoxScript boxes;
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();

    QStringList menus;
    // The menus are flattened, each title followed by its own entries. A separator would show up
    // as an empty string, and each title must have a menu behind it.
    for (QAction* a : dlg.menuBar()->actions()) {
        menus << a->text();
        for (QAction* item : a->menu()->actions()) menus << item->text();
    }
    EXPECT_EQ(menus,
              QStringList({"ファイル(&F)", "学習ページとして保存(&P)...", "終了(&X)", "ツール(&T)",
                           "オプション(&O)", "学習グラフ(&G)...", "学習カレンダー(&C)...",
                           "詳細分析(&D)...", "ヘルプ(&H)", "バージョン情報(&V)"}));

    QString aboutCaption, aboutVersion;
    bool aboutWasModal = false;
    // The about box is modal, so trigger() does not return until it is closed. The timer is queued
    // first and fires inside the box's own event loop, where it reads the texts and presses OK;
    // queued after trigger(), it would never run.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<ui::CAboutDlg*>(QApplication::activeModalWidget());
        // If no about box is active, the flag stays false and the check after trigger() reports
        // it.
        if (!about) return;
        aboutWasModal = true;
        // The texts are copied out before OK is pressed, as the box need not exist after that.
        aboutCaption = about->windowTitle();
        aboutVersion = about->item<QLabel>(ui::IDC_VERSION_LABEL)->text();
        about->item<QPushButton>(ui::IDOK)->click();
    });
    dlg.FindCommand(ui::ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(aboutWasModal);
    EXPECT_EQ(aboutCaption.toStdString(), "バージョン情報 OrvTamo");
    EXPECT_EQ(aboutVersion.toStdString(), "ORV Quillet Version 1.0.0");

    dlg.FindCommand(ui::ID_TOOL_OPTIONS)->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), "まだオプションはないのです");
    EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), "orvtamo");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle().toStdString(), kStandardTitle);
}

// The "選択" button runs the chooser installed in the window: a choice sets
// the id and shows its path; a cancel, or an empty chooser, changes nothing.
// (The real chooser, installed by default, has tests of its own.)
TEST(AnalysisWindow, SelectButtonTakesTheChoosersAnswer) {
    WindowOnFixture w("basic", "", "問題集/例題セットA");
    ui::CAnalysisDlg& dlg = w.open();
    auto* select = dlg.item<QPushButton>(ui::IDC_SELECT_SECTION);
    auto path = [&] { return dlg.item<QLineEdit>(ui::IDC_SECTION_PATH)->text().toStdString(); };
    dlg.setSectionChooser({});
    select->click();
    EXPECT_EQ(dlg.m_sectionId, 103);
    EXPECT_EQ(path(), "問題集/例題セットA");

    int32_t offered = 0;
    // The chooser below captures this variable by reference, so the same chooser first gives a
    // choice and later, with nullopt, a cancel.
    std::optional<int32_t> answer = 107;
    dlg.setSectionChooser([&](const sqliteplus::StatementPtr& db, int32_t current, QWidget* owner) {
        EXPECT_TRUE(db);
        EXPECT_EQ(owner, &dlg);
        offered = current;
        return answer;
    });
    select->click();
    EXPECT_EQ(offered, 103);
    EXPECT_EQ(dlg.m_sectionId, 107);
    EXPECT_EQ(path(), "Level 1/Unit 1/Words 1");

    answer = std::nullopt;
    select->click();
    // The cancelled call was offered 107, the last choice. This shows both that the chooser did
    // run and that an accepted choice becomes the next starting point.
    EXPECT_EQ(offered, 107);
    EXPECT_EQ(dlg.m_sectionId, 107);
    EXPECT_EQ(path(), "Level 1/Unit 1/Words 1");
}

// A picker holds a full date-time: one showing "HH:mm" keeps its seconds, also
// when the user steps the hour; an end is the date of one picker and the time
// of the other.
TEST(AnalysisWindow, CombineDateTimeTakesDateAndTimeWithTheSecondsNotShown) {
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    // In each row the two pickers hold different dates or times, so a part taken from the wrong
    // one shows. In the second, 2006-03-07 comes from the first picker and 00:00:01 from the
    // other, whose 1999 date is dropped, while the display reads only 00:00.
    const struct {
        const char* date;
        const char* time;
        const char* combined;
        const char* shown;
    } cases[] = {
        {"2006-03-27 00:00:00", "2006-03-27 23:59:59", "2006-03-27 23:59:59", "23:59"},
        {"2006-03-07 13:14:15", "1999-12-31 00:00:01", "2006-03-07 00:00:01", "00:00"},
        {"2024-02-29 23:59:59", "2030-06-01 12:34:56", "2024-02-29 12:34:56", "12:34"},
        {"1970-01-02 10:00:00", "1970-01-03 00:00:01", "1970-01-02 00:00:01", "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combined);
        dlg.m_toDate->setDateTime(QDateTime::fromString(c.date, "yyyy-MM-dd HH:mm:ss"));
        dlg.m_toTime->setDateTime(QDateTime::fromString(c.time, "yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(dlg.m_toTime->text().toStdString(), c.shown);
        EXPECT_EQ(LocalText(ui::CAnalysisDlg::CombineDateTime(dlg.m_toDate, dlg.m_toTime)),
                  c.combined);
    }
    // Stepping the hour must change the stored time, not rebuild it from the text: 10:15:59
    // becomes 11:15:59, where the shown "10:15" would give 11:15:00.
    dlg.m_toTime->setDateTime(QDateTime::fromString("2006-03-27 10:15:59", "yyyy-MM-dd HH:mm:ss"));
    dlg.m_toTime->setCurrentSection(QDateTimeEdit::HourSection);
    dlg.m_toTime->stepBy(1);
    EXPECT_EQ(dlg.m_toTime->time().toString("HH:mm:ss").toStdString(), "11:15:59");
}

}  // namespace

namespace {

// Made larger, the window gives the room to the report box: its long lines
// and its last sections show without scrolling.  The buttons at the right
// edge keep to it, the other controls stay where they are, and the window
// is never smaller than its frame.
TEST(AnalysisWindow, ReportBoxGrowsWithTheWindow) {
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    QWidget* report = dlg.GetDlgItem(ui::IDC_REPORT);
    QWidget* copy = dlg.GetDlgItem(ui::IDC_COPY);
    QWidget* user = dlg.GetDlgItem(ui::IDC_USER);
    QWidget* path = dlg.GetDlgItem(ui::IDC_SECTION_PATH);
    // The size and positions just after opening are the baseline. Everything below is expressed as
    // an offset from them, so no pixel values are fixed here.
    const QSize frame = dlg.size();
    const QRect reportAt = report->geometry(), copyAt = copy->geometry(), userAt = user->geometry(),
                pathAt = path->geometry();
    EXPECT_EQ(dlg.minimumSize(), frame);
    EXPECT_GT(dlg.maximumSize().width(), frame.width());

    dlg.resize(frame + QSize(320, 240));
    // The resize has to be delivered and the controls moved before their geometry is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.size(), frame + QSize(320, 240));
    // The report box takes the whole gain, 320 wide and 240 high. The copy button moves right by
    // 320 with its size unchanged, and the path field only gets 320 wider.
    EXPECT_EQ(report->geometry(), QRect(reportAt.topLeft(), reportAt.size() + QSize(320, 240)));
    EXPECT_EQ(copy->geometry(), copyAt.translated(320, 0));
    EXPECT_EQ(path->geometry(), QRect(pathAt.topLeft(), pathAt.size() + QSize(320, 0)));
    EXPECT_EQ(user->geometry(), userAt);
    // The client area begins client()->y() below the top of the window and must fill all that
    // remains, at the new size as well.
    EXPECT_EQ(dlg.client()->size(), dlg.size() - QSize(0, dlg.client()->y()));

    // A request 100 smaller each way is held at the minimum size. The controls must return exactly
    // to where they began, so growing and shrinking leaves no drift.
    dlg.resize(frame - QSize(100, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.size(), frame);
    EXPECT_EQ(report->geometry(), reportAt);
    EXPECT_EQ(copy->geometry(), copyAt);
}

}  // namespace
