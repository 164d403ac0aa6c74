// orvtamo-screenshots: pictures of the window for the documentation.
//
//   orvtamo-screenshots DATABASE OUTDIR
//
// Opens the window on DATABASE (the golden fixture basic.db), runs the
// analysis of user 山田太郎 on the set "問題集/例題セットA" from 2006-03-07
// 00:00 to 2006-03-27 23:59:59, and saves OUTDIR/window.png; then saves the
// charts of the same request (ツール, 学習グラフ) as OUTDIR/charts.png, the
// study calendar of 2006 with a daily goal of 3 minutes and a rest day a week (ツール,
// 学習カレンダー) as OUTDIR/calendar.png, the 問題集, 時間帯 and ユーザー tabs of 詳細分析 (ツール,
// 詳細分析) for all sets as OUTDIR/sets.png, OUTDIR/hours.png and OUTDIR/users.png, its 問題 tab
// with the first question chosen as OUTDIR/questions.png, the about box
// as OUTDIR/about.png, and the question-set chooser opened on "Level 1/Unit 1/Words 1" as
// OUTDIR/chooser.png.  Meant for the offscreen platform (QT_QPA_PLATFORM=offscreen) with
// TZ=Asia/Tokyo; no message box is shown. The offscreen platform draws no window frame, so a plain
// title bar with the window's title is drawn above each picture.
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "db/sqliteplus.h"
#include "model/schema.h"
#include "ui/about_dlg.h"
#include "ui/analysis_dlg.h"
#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/environment.h"
#include "ui/history_charts_wnd.h"
#include "ui/message_box.h"
#include "ui/questions_tab.h"
#include "ui/resources.h"
#include "ui/select_section_dlg.h"
#include "ui/study_calendar_wnd.h"

namespace {

QImage WithTitleBar(QWidget& window) {
    const QPixmap body = window.grab();
    const int bar = window.fontMetrics().height() + 10;
    QImage image(body.width() + 2, body.height() + bar + 1, QImage::Format_RGB32);
    image.fill(QColor(0x60, 0x60, 0x60));
    QPainter p(&image);
    p.fillRect(1, 1, body.width(), bar - 1, QColor(0xdd, 0xe4, 0xee));
    p.drawPixmap(2, 3, window.windowIcon().pixmap(bar - 6, bar - 6));
    p.setFont(window.font());
    p.setPen(Qt::black);
    p.drawText(QRect(bar + 2, 1, body.width() - bar, bar - 1), Qt::AlignVCenter | Qt::AlignLeft,
               window.windowTitle());
    p.drawPixmap(1, bar, body);
    return image;
}

bool Save(QWidget& window, const QString& path) {
    if (!WithTitleBar(window).save(path)) {
        std::fprintf(stderr, "orvtamo-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

// Long because it is the screenshots' script: one window after another, in
// the order docs/ shows them, each set up and saved in a few lines.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvtamo-screenshots DATABASE OUTDIR\n");
        return 2;
    }
    sqliteplus::SqliteConnection connection(schema::importPlan());
    if (!connection.tryOpen(argv[1])) return 1;
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    const QString out = QString::fromLocal8Bit(argv[2]);

    ui::SetMessageBoxAnswerer([](const ui::MessageBoxRequest& box) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(box.text));
        return ui::MessageAnswer::No;
    });
    const QDateTime start(QDate(2006, 3, 7), QTime(0, 0, 0));
    const QDateTime end(QDate(2006, 3, 27), QTime(23, 59, 59));
    ui::SetCurrentTimeSource([&] { return end.toSecsSinceEpoch(); });

    ui::WindowSettings settings;
    settings.copyTimeHistory[0] =
        static_cast<int32_t>(QDateTime(QDate(2006, 3, 20), QTime(8, 0)).toSecsSinceEpoch());
    ui::AnalysisDlgContext context;
    context.connection = &connection;
    context.settings = &settings;
    context.hostUserName = [] { return std::string("山田"); };
    context.hostLastSection = [] { return std::string("問題集/例題セットA"); };
    context.dailyGoal = [] { return 3; };
    context.restDays = [] { return 1; };
    ui::CAnalysisDlg dlg(context);
    dlg.show();
    dlg.m_fromDate->setDateTime(start);
    dlg.m_fromTime->setDateTime(start);
    dlg.m_toDate->setDateTime(end);
    dlg.m_toTime->setDateTime(end);
    dlg.item<QPushButton>(ui::IDC_ANALYZE)->click();
    QApplication::processEvents();
    if (!Save(dlg, out + "/window.png")) return 1;

    dlg.FindCommand(ui::ID_TOOL_CHARTS)->trigger();
    auto* charts = dlg.findChild<ui::CHistoryChartsWnd*>();
    if (!charts) return 1;
    charts->resize(900, 760);
    if (charts->IsComputing()) {  // the history is computed on a thread of the pool
        QEventLoop computed;
        QObject::connect(charts, &ui::CHistoryChartsWnd::HistoryShown, &computed,
                         &QEventLoop::quit);
        computed.exec();
    }
    QApplication::processEvents();
    if (!Save(*charts, out + "/charts.png")) return 1;

    dlg.FindCommand(ui::ID_TOOL_CALENDAR)->trigger();
    auto* calendar = dlg.findChild<ui::CStudyCalendarWnd*>();
    if (!calendar) return 1;
    calendar->adjustSize();
    QApplication::processEvents();
    if (!Save(*calendar, out + "/calendar.png")) return 1;

    // The detail window's tabs, for all sets.
    dlg.item<QRadioButton>(ui::IDC_SCOPE_ALL)->click();
    dlg.FindCommand(ui::ID_TOOL_DETAIL)->trigger();
    auto* detail = dlg.findChild<ui::CDetailAnalysisWnd*>();
    if (!detail) return 1;
    detail->resize(1060, 640);
    for (const char* key : {"sets", "hours", "users", "questions"}) {
        ui::CDetailTab* tab = detail->showTab(QString::fromUtf8(key));
        if (!tab) return 1;
        QApplication::processEvents();
        if (tab->IsComputing()) {
            QEventLoop computed;
            QObject::connect(tab, &ui::CDetailTab::Computed, &computed, &QEventLoop::quit);
            computed.exec();
        }
        if (auto* questions = qobject_cast<ui::CQuestionsTab*>(tab))
            questions->m_view->selectRow(0);
        QApplication::processEvents();
        if (!Save(*detail, out + "/" + key + ".png")) return 1;
    }

    ui::CAboutDlg about;
    about.show();
    QApplication::processEvents();
    if (!Save(about, out + "/about.png")) return 1;

    sqliteplus::StatementPtr db = connection.createStatement();
    ui::CSelectSectionDlg chooser(db);
    chooser.m_message = "解析する問題集を選択してください";
    chooser.m_sectionId = 107;
    chooser.show();
    QApplication::processEvents();
    if (!Save(chooser, out + "/chooser.png")) return 1;
    return 0;
}
