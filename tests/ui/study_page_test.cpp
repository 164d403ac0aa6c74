// ファイル, 学習ページとして保存: the window writes the study page of the
// request 解析開始 would analyse, the page orvtamo-report --page writes for the
// same request; a name of another kind, a place that cannot be written and
// a cancelled dialog leave no file, each failure told in one Japanese box.
// The save dialog carries 「苦手な問題を含める」, off; checked, the page lists the
// weakest questions.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QRadioButton>

#include "harness.h"
#include "report/support.h"
#include "ui/resources.h"
#include "ui/study_page_save_dlg.h"

namespace {

using namespace testsupport;

// The window set to the request of fixture `name` (a user it lists).
void SetRequest(ui::CAnalysisDlg& dlg, const testsupport::FixtureRequest& request) {
    // findData gives -1 for a user id the combo doesn't list, and the assertion then leaves this
    // helper before any control is changed.
    const int user = dlg.m_userCombo->findData(request.uid);
    ASSERT_GE(user, 0);
    dlg.m_userCombo->setCurrentIndex(user);
    ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, request.start);
    ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, request.end);
    // A scope other than "all" or "smart" selects the single-section button, but the section id
    // below is set only for exactly "one".
    const int button = request.scope == "all"     ? ui::IDC_SCOPE_ALL
                       : request.scope == "smart" ? ui::IDC_SCOPE_SMART
                                                  : ui::IDC_SCOPE_ONE;
    dlg.item<QRadioButton>(button)->setChecked(true);
    if (request.scope == "one") dlg.m_sectionId = request.sid;
    dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->setChecked(request.includeUnlearned);
}

// Lists the direct entries of the folder by bare name, subfolders included but not entered.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // directory_iterator promises no order, so sorting is what lets the result be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each case drives the same request through the window and through the command line and compares
// the two files they write.
TEST(StudyPage, WindowSavesThePageOfTheCommandLine) {
    const struct {
        const char* name;
        bool questions;  // 「苦手な問題を含める」 checked, --page-questions
    } cases[] = {{"basic-01", false}, {"basic-01", true}, {"basic-05", false}, {"ties-02", true}};
    for (const auto& c : cases) {
        const char* const name = c.name;
        const bool questions = c.questions;
        // "basic-01" runs twice, so the suffix keeps its files apart: window-basic-01.html and
        // window-basic-01-questions.html.
        const std::string tag = std::string(name) + (questions ? "-questions" : "");
        SCOPED_TRACE(tag);
        const testsupport::FixtureRequest request = testsupport::LoadFixtureRequest(name);
        WindowOnFixture w(request.database, "", "");
        ui::CAnalysisDlg& dlg = w.open();
        SetRequest(dlg, request);
        const QString path =
            QString::fromStdString(testsupport::ScratchPath("window-" + tag + ".html"));
        // The chooser answers in place of the save dialog, so the command runs without waiting for
        // a user; it also checks that the dialog would be owned by this window.
        dlg.setStudyPageChooser([&](QWidget* owner) {
            EXPECT_EQ(owner, &dlg);
            return std::optional<ui::StudyPageChoice>({path, questions});
        });
        const std::string reportBefore = dlg.m_report;
        MessageBoxScript boxes;
        QAction* command = dlg.FindCommand(ui::ID_FILE_SAVE_PAGE);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), QStringLiteral("学習ページとして保存(&P)..."));
        command->trigger();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
        EXPECT_EQ(dlg.m_report, reportBefore);  // the report box is left as it was

        const std::string cliPage = testsupport::ScratchPath("cli-" + tag + ".html");
        std::vector<std::string> args = testsupport::CliArguments(request);
        // The window's page has to match the one made with a goal and rest days of 0, so both are
        // passed explicitly.
        args.insert(args.end(), {"--page", cliPage, "--goal", "0", "--rest-days", "0"});
        if (questions) args.push_back("--page-questions");
        const testsupport::RunResult run = testsupport::RunReportCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string window = readFile(path.toStdString());
        // Two empty pages would compare equal, so the content is checked first.
        ASSERT_FALSE(window.empty());
        // Comparing inside EXPECT_TRUE prints one sentence on failure instead of both whole pages.
        EXPECT_TRUE(window == readFile(cliPage))
            << "the window's page differs from the command line's";
        // Equality alone would also hold if both sides ignored the choice; the section must be
        // there exactly when it was asked for.
        EXPECT_EQ(window.find("<section id=\"questions\">") != std::string::npos, questions);
    }
}

TEST(StudyPage, FailuresAreToldAndLeaveNoFile) {
    const testsupport::FixtureRequest request = testsupport::LoadFixtureRequest("basic-01");
    WindowOnFixture w(request.database, "", "");
    ui::CAnalysisDlg& dlg = w.open();
    SetRequest(dlg, request);
    const std::string folder = testsupport::ScratchPath("page-failures");
    // A directory named like a page gets past the check of the ending and fails only when the file
    // is to be written. The call creates the parent folder too.
    std::filesystem::create_directories(folder + "/folder.html");
    const struct {
        const char* name;
        std::optional<ui::StudyPageChoice> choice;
        const char* told;  // empty: no box
    } cases[] = {
        {"cancelled", std::nullopt, ""},
        {"not a page", ui::StudyPageChoice{QString::fromStdString(folder + "/page.txt"), false},
         "ページの名前は .html か .htm で終わるものにしてください："},
        {"missing folder",
         ui::StudyPageChoice{QString::fromStdString(folder + "/missing/page.html"), false},
         "学習ページを保存できませんでした："},
        {"a folder", ui::StudyPageChoice{QString::fromStdString(folder + "/folder.html"), false},
         "学習ページを保存できませんでした："},
    };
    // All cases share one window, so a failed save must also leave the command usable for the
    // next. The box script is new in each round, so its count covers that case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.setStudyPageChooser([&](QWidget*) { return c.choice; });
        MessageBoxScript boxes;
        dlg.FindCommand(ui::ID_FILE_SAVE_PAGE)->trigger();
        // Every text starts with the empty string, so the case without a box needs its own check.
        if (*c.told == '\0') {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(boxes.shown[0].text.startsWith(QString::fromUtf8(c.told)))
                << boxes.shown[0].text.toStdString();
        }
    }
    // Checked once after all cases: neither page.txt nor the folder "missing" may have appeared,
    // and only the directory made above remains.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"folder.html"});
}

TEST(StudyPage, SaveDialogCarriesTheQuestionsBoxOff) {
    const QString folder = QString::fromStdString(testsupport::ScratchPath("page-dialog"));
    std::filesystem::create_directories(folder.toStdString());
    // Without questions available the box is still shown, in the layout and unchecked, but
    // disabled.
    for (bool available : {false, true}) {
        SCOPED_TRACE(available);
        ui::CStudyPageSaveDlg dialog(nullptr, folder, available);
        ASSERT_NE(dialog.m_includeQuestions, nullptr);
        EXPECT_EQ(dialog.m_includeQuestions->text(), QStringLiteral("苦手な問題を含める"));
        EXPECT_FALSE(dialog.m_includeQuestions->isChecked());
        EXPECT_EQ(dialog.m_includeQuestions->isEnabled(), available);
        EXPECT_GE(dialog.layout()->indexOf(dialog.m_includeQuestions), 0);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog.choice().path.endsWith(QStringLiteral("/学習ページ.html")))
            << dialog.choice().path.toStdString();
        // A name typed without an ending gets .html: "mine" comes back as "mine.html".
        dialog.selectFile(folder + QStringLiteral("/mine"));
        EXPECT_TRUE(dialog.choice().path.endsWith(QStringLiteral("/mine.html")))
            << dialog.choice().path.toStdString();
        // setChecked works on a disabled box too, so with available false the box is now checked,
        // yet the choice must still report false.
        dialog.m_includeQuestions->setChecked(true);
        EXPECT_EQ(dialog.choice().includeQuestions, available);
    }
}

}  // namespace
