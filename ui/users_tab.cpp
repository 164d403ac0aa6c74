/*
 * Computes and shows two sortable tables, one row per user and one row per hard question, and
 * saves either as CSV. setRequest computes both results on the connection that Compute hands it
 * and returns a closure; that closure passes them to Show, which fills the users table and then
 * has ShowQuestions fill the other. The results are also kept in m_overview and m_hard, and the
 * CSV is made from these, not from the cells, so sorting a table on screen does not change the
 * file. clearRequest empties results, tables and buttons together.
 */
#include "ui/users_tab.h"

#include <ctime>
#include <utility>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "report/calendar.h"
#include "report/format.h"
#include "report/history_types.h"
#include "ui/save_folder.h"

namespace ui {
namespace {

// The low rate's bound in the headings, as the report writes it.
QString LowRatePercent() { return QString::number(report::kLowRatePercent, 'f', 0); }

// The columns, left to right.
enum Column {
    // The order must match UsersHeadings, which lists the headings by position; a column added
    // here needs its heading at the same place there and its cell in Show.
    kUid,
    kName,
    kStudy,
    kPerDay,
    kSessions,
    kAnswers,
    kRate,
    kDays,
    kCurrent,
    kLongest,
    kLast,
    kLowRate,
    kLowRateChange,
    kFirstGrade,  // S, then A to F
};
// Thirteen fixed columns, 0 to 12, come before the grades, so the first grade is column 13.
constexpr int kColumns = kFirstGrade + static_cast<int>(report::kGradeCount);

// A cell shown as text and sorted by a number of its own (a duration by its
// seconds, a date by its day, a rate by its value; none sorts first).
class SortedItem : public QTableWidgetItem {
  public:
    // The key lives in Qt::UserRole, apart from the text, so the text can be formatted freely
    // without affecting the order.
    SortedItem(const QString& text, double key) : QTableWidgetItem(text) {
        setData(Qt::UserRole, key);
    }
    // QTableWidget sorts with this operator. Comparing the keys as numbers puts 9 before 10, where
    // comparing the texts would put "10" first.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// The helpers from here on return a new item without an owner; the table takes ownership when it
// is given to setItem.
QTableWidgetItem* Number(int64_t value) {
    auto* item = new SortedItem(QString::number(value), static_cast<double>(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* Duration(int32_t seconds) {
    auto* item = new SortedItem(QString::fromStdString(report::FormatDuration(seconds)), seconds);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The sign is written by hand in front of the magnitude, while the key keeps the signed value: a
// change of -3 shows as －3 and sorts below ±0, which sorts below ＋3.
QTableWidgetItem* Change(int64_t change) {
    const QString sign = change > 0   ? QStringLiteral("＋")
                         : change < 0 ? QStringLiteral("－")
                                      : "±";
    auto* item = new SortedItem(sign + QString::number(change < 0 ? -change : change),
                                static_cast<double>(change));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The hard questions' columns.
enum QuestionColumn { kQid, kQuestion, kUsersLow, kUsersMet, kQuestionAnswers, kJointRate };

// A rate of 0.5 shows as 50.0 % with the key 0.5. No rate gives an empty cell with the key -1, so
// it sorts below a true 0 %.
QTableWidgetItem* Rate(const std::optional<double>& rate) {
    auto* item = new SortedItem(
        rate ? QString::number(*rate * 100, 'f', 1) + QStringLiteral(" %") : QString(),
        rate ? *rate : -1);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The users table's headings, left to right.
QStringList UsersHeadings() {
    QStringList headers = {
        QStringLiteral("ID"),         QStringLiteral("名前"),
        QStringLiteral("学習時間"),   QStringLiteral("1 日あたり"),
        QStringLiteral("セッション"), QStringLiteral("解答数"),
        QStringLiteral("正答率"),     QStringLiteral("学習日数"),
        QStringLiteral("現在の連続"), QStringLiteral("最長の連続"),
        QStringLiteral("最終学習日"), QStringLiteral("正答率 %1 %以下").arg(LowRatePercent()),
        QStringLiteral("増減")};
    // The grade headings follow the order of kGradeLevels, and Show fills the same columns by
    // index from user.grades, so the two orders must agree.
    for (const report::GradeLevels& grade : report::kGradeLevels)
        headers << QString(QLatin1Char(grade.name));
    return headers;
}

QString AskCsvPath(QWidget* owner, const QString& suggested) {
    return AskSavePath(owner, QStringLiteral("CSV に保存"), suggested,
                       QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"));
}

}  // namespace

CUsersTab::CUsersTab(QWidget* parent) : CDetailTab(parent), m_choosePath(AskCsvPath) {
    m_users = new QTableWidget(0, kColumns, this);
    m_users->setHorizontalHeaderLabels(UsersHeadings());
    m_users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_users->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_users->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->verticalHeader()->hide();
    // The file's order until a header is clicked.
    m_users->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_users->setToolTip(QStringLiteral("ダブルクリックでそのユーザーを解析します"));
    m_saveUsers = new QPushButton(QStringLiteral("CSV に保存..."), this);
    // Stays disabled until Show has a result to save.
    m_saveUsers->setEnabled(false);

    // kJointRate is the last QuestionColumn, so one more than it is the number of columns.
    m_questions = new QTableWidget(0, kJointRate + 1, this);
    m_questions->setHorizontalHeaderLabels(
        {QStringLiteral("問題 ID"), QStringLiteral("問題"),
         QStringLiteral("%1 %以下のユーザー").arg(LowRatePercent()),
         QStringLiteral("解いたユーザー"), QStringLiteral("解答数"), QStringLiteral("正答率")});
    m_questions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_questions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_questions->verticalHeader()->hide();
    // With no sort column the questions keep the order in which they were computed, the one the
    // label above the table announces, until a header is clicked.
    m_questions->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_saveQuestions = new QPushButton(QStringLiteral("CSV に保存..."), this);
    m_saveQuestions->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("ユーザーごとの学習"), this), 1);
    buttons->addWidget(m_saveUsers);
    body()->addLayout(buttons);
    body()->addWidget(m_users, 1);
    auto* questionButtons = new QHBoxLayout;
    questionButtons->addWidget(
        new QLabel(QStringLiteral("みんなに難しい問題（正答率 %1 %以下のユーザーの多い順）")
                       .arg(LowRatePercent()),
                   this),
        1);
    questionButtons->addWidget(m_saveQuestions);
    body()->addLayout(questionButtons);
    body()->addWidget(m_questions, 1);

    connect(m_users, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnUserActivated(row); });
    connect(m_saveUsers, &QPushButton::clicked, this, [this] {
        if (m_overview)
            SaveCsv(report::UsersOverviewCsv(*m_overview), QStringLiteral("ユーザー.csv"));
    });
    connect(m_saveQuestions, &QPushButton::clicked, this, [this] {
        if (m_hard)
            SaveCsv(report::HardQuestionsCsv(*m_hard), QStringLiteral("みんなに難しい問題.csv"));
    });
}

// The connection passed in is not used: the queries run on the one that Compute gives the lambda.
// The request, the time and the calendar rules are captured by value here, so the computation does
// not depend on later changes to them.
void CUsersTab::setRequest(sqliteplus::SqliteConnection&, const report::AnalysisRequest& request) {
    const auto now = static_cast<int64_t>(std::time(nullptr));
    // Without a calendarRules function the defaults of CalendarRules apply.
    const CalendarRules rules = calendarRules ? calendarRules() : CalendarRules{};
    Compute([tab = this, request, now,
             rules](sqliteplus::SqliteConnection& copy) -> std::function<void()> {
        const sqliteplus::StatementPtr db = copy.createStatement();
        report::UsersOverview overview = report::ComputeUsersOverview(
            request, db, rules.goalMinutes, now, rules.restDaysPerWeek);
        report::HardQuestions hard = report::ComputeHardQuestions(request, db);
        // Only this returned closure touches the widgets, through Show. It is mutable so that the
        // captured results can be moved out, which makes it good for a single run.
        return [tab, overview = std::move(overview), hard = std::move(hard)]() mutable {
            tab->Show(std::move(overview), std::move(hard));
        };
    });
}

void CUsersTab::clearRequest() {
    m_overview.reset();
    m_hard.reset();
    m_users->setRowCount(0);
    m_questions->setRowCount(0);
    m_saveUsers->setEnabled(false);
    m_saveQuestions->setEnabled(false);
}

void CUsersTab::Show(report::UsersOverview overview, report::HardQuestions hard) {
    // Sorting is off while the cells are set. Otherwise setting a cell in the sorted column could
    // move its row at once, and the remaining cells of that user would land in another row.
    m_users->setSortingEnabled(false);
    m_users->setRowCount(static_cast<int>(overview.users.size()));
    for (int row = 0; row < m_users->rowCount(); ++row) {
        const report::UserOverview& user = overview.users[static_cast<std::size_t>(row)];
        auto* uid = Number(user.uid);
        // The uid is kept a second time, as an integer, because Qt::UserRole holds the sort key as
        // a double; OnUserActivated reads this one.
        uid->setData(Qt::UserRole + 1, user.uid);
        m_users->setItem(row, kUid, uid);
        m_users->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(user.name)));
        m_users->setItem(row, kStudy, Duration(user.studySeconds));
        m_users->setItem(row, kPerDay, Duration(user.studySecondsPerDay));
        m_users->setItem(row, kSessions, Number(user.sessions));
        m_users->setItem(row, kAnswers, Number(user.answers));
        m_users->setItem(row, kRate, Rate(user.CorrectRate()));
        m_users->setItem(row, kDays, Number(user.daysStudied));
        m_users->setItem(row, kCurrent, Number(user.currentStreak));
        m_users->setItem(row, kLongest, Number(user.longestStreak));
        // A user who has never studied gets an empty cell and the key -1e9, far below the day
        // number of a real date, so such users come first in ascending order.
        m_users->setItem(
            row, kLast,
            new SortedItem(
                user.lastStudied ? QString::fromStdString(report::DateText(*user.lastStudied))
                                 : QString(),
                user.lastStudied ? static_cast<double>(report::DayNumber(*user.lastStudied))
                                 : -1e9));
        m_users->setItem(row, kLowRate, Number(user.lowRateAtEnd));
        // End minus start: a count falling from 12 to 9 shows as －3.
        m_users->setItem(row, kLowRateChange, Change(user.lowRateAtEnd - user.lowRateAtStart));
        for (std::size_t g = 0; g < user.grades.size(); ++g)
            m_users->setItem(row, kFirstGrade + static_cast<int>(g), Number(user.grades[g].atEnd));
    }
    // Switching sorting on sorts at once by the header's current column, so a new result keeps the
    // order the user last chose.
    m_users->setSortingEnabled(true);
    m_users->resizeColumnsToContents();
    // Moved only now, since the loop above reads its rows from overview.
    m_overview = std::move(overview);
    m_saveUsers->setEnabled(true);
    // ShowQuestions reads m_hard without checking it, so it has to be set first.
    m_hard = std::move(hard);
    ShowQuestions();
}

void CUsersTab::ShowQuestions() {
    // Off during the filling for the same reason as in Show.
    m_questions->setSortingEnabled(false);
    m_questions->setRowCount(static_cast<int>(m_hard->rows.size()));
    for (int row = 0; row < m_questions->rowCount(); ++row) {
        const report::HardQuestion& q = m_hard->rows[static_cast<std::size_t>(row)];
        m_questions->setItem(row, kQid, Number(q.qid));
        // The stored text; bad bytes show as U+FFFD.
        m_questions->setItem(row, kQuestion,
                             new QTableWidgetItem(QString::fromUtf8(
                                 q.question.data(), static_cast<qsizetype>(q.question.size()))));
        m_questions->setItem(row, kUsersLow, Number(q.usersLow));
        m_questions->setItem(row, kUsersMet, Number(q.usersMet));
        m_questions->setItem(row, kQuestionAnswers,
                             Number(static_cast<int64_t>(q.answers.answers())));
        m_questions->setItem(row, kJointRate, Rate(q.answers.rate()));
    }
    m_questions->setSortingEnabled(true);
    m_questions->resizeColumnsToContents();
    m_saveQuestions->setEnabled(true);
}

// The row is the one on screen, which after sorting is no longer an index into m_overview->users;
// the uid is therefore taken from the row's own cell.
void CUsersTab::OnUserActivated(int row) {
    const QTableWidgetItem* uid = m_users->item(row, kUid);
    if (uid) emit analyseUser(uid->data(Qt::UserRole + 1).toInt());
}

void CUsersTab::SaveCsv(const std::string& csv, const QString& suggested) {
    // A missing chooser and a cancelled dialog both give an empty path, and nothing is written.
    const QString path = m_choosePath ? m_choosePath(this, suggested) : QString();
    if (path.isEmpty()) return;
    // The lambda borrows csv by reference, so it is valid only until SaveCsv returns.
    SaveCsvTo(path, [&csv] { return csv; });
}

}  // namespace ui
