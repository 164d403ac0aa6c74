// orvtamo-report --html writes, byte for byte, the text the window's
// "クリップボードにコピー" puts on the clipboard, for every fixture request:
// the window analyses the request (or, where it lists no such user, shows
// the request's report in its box, as an analysis leaves it), copies, and
// its clipboard is compared with what the command line writes (or, for a
// request the command line refuses, with the clipboard text of the
// analysis).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

#include "harness.h"
#include "report/clipboard.h"
#include "report/in_process.h"
#include "report/support.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;

class HtmlExport : public ::testing::TestWithParam<std::string> {};

// The window's clipboard text for `request`; `report` is the window's
// report before the copy.
std::string WindowClipboard(const testsupport::FixtureRequest& request, std::string& report) {
    WindowOnFixture w(request.database, "", "");
    ui::CAnalysisDlg& dlg = w.open();
    const int user = dlg.m_userCombo->findData(request.uid);
    if (user >= 0) {
        dlg.m_userCombo->setCurrentIndex(user);
        ui::CAnalysisDlg::SetPickers(dlg.m_fromDate, dlg.m_fromTime, request.start);
        ui::CAnalysisDlg::SetPickers(dlg.m_toDate, dlg.m_toTime, request.end);
        const std::string& scope = request.scope;
        const int button = scope == "all"     ? ui::IDC_SCOPE_ALL
                           : scope == "smart" ? ui::IDC_SCOPE_SMART
                                              : ui::IDC_SCOPE_ONE;
        dlg.item<QRadioButton>(button)->setChecked(true);
        if (scope == "one") dlg.m_sectionId = request.sid;
        dlg.item<QCheckBox>(ui::IDC_INCLUDE_UNLEARNED)->setChecked(request.includeUnlearned);
        testing::internal::CaptureStdout();
        dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();
        testing::internal::GetCapturedStdout();
    } else {
        dlg.m_report = report;
        dlg.UpdateData(false);
    }
    dlg.UpdateData(true);
    report = dlg.m_report;

    MessageBoxScript boxes;  // the offer to record is answered No
    QGuiApplication::clipboard()->clear();
    dlg.item<QPushButton>(ui::IDC_COPY)->click();
    EXPECT_EQ(boxes.shown.size(), 1u);
    return QGuiApplication::clipboard()->text().toStdString();
}

TEST_P(HtmlExport, EqualsTheWindowsClipboardText) {
    const std::string base = std::string(ORV_TEST_DATA) + "/reports/" + GetParam();
    const testsupport::FixtureRequest request = testsupport::LoadFixtureRequest(GetParam());
    const std::string golden = testsupport::readFile(base + ".txt");

    std::string report = golden;
    const std::string window = WindowClipboard(request, report);
    ASSERT_EQ(report, golden) << "the window analysed another request";

    std::vector<std::string> args = testsupport::CliArguments(request);
    args.push_back("--html");
    const testsupport::RunResult run = testsupport::RunReportCli(args);
    if (testsupport::RefusedOnTheCommandLine(request)) {
        // The command line refuses it (report/in_process.h): the window's
        // text is the clipboard text of the analysis.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(report::BuildClipboardText(testsupport::AnalyseInProcess(request).out), window);
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, window);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HtmlExport,
                         ::testing::ValuesIn(testsupport::FixtureRequestNames()),
                         testsupport::FixtureTestName());

}  // namespace
