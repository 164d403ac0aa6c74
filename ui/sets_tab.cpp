// The 問題集 tab: the breakdown computed beside the window's thread, then
// laid out as tree items whose sort keys are the figures themselves.
#include "ui/sets_tab.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "files/replace_file.h"
#include "report/format.h"
#include "report/history_types.h"
#include "ui/database_error.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/save_folder.h"

namespace ui {
namespace {

constexpr const char* kNotSaved = "CSV ファイルを保存できませんでした：%1";  // then why

// An item sorted by the number each column keeps in Qt::UserRole + 2 (text
// where a column has none).
class FigureItem : public QTreeWidgetItem {
  public:
    static constexpr int kSortRole = Qt::UserRole + 2;
    using QTreeWidgetItem::QTreeWidgetItem;

    // Compares by the numeric key of the column being sorted, so 9 comes before 10 where text
    // order would reverse them. An item outside a tree compares by column 0. When neither cell has
    // a key, as in the name column, the texts are compared without regard to case.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole), b = other.data(column, kSortRole);
        if (a.isValid() && b.isValid()) return a.toDouble() < b.toDouble();
        if (a.isValid() != b.isValid()) return !a.isValid();  // empty cells first
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }

    // A cell without a key stays left-aligned and has no sort number, which is how operator<
    // recognises it as empty or as plain text.
    void set(int column, const QString& text, std::optional<double> key) {
        setText(column, text);
        if (key) setData(column, kSortRole, *key);
        if (key) setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
};

// The cast drops fractions of a second, so 59.9 is formatted as 59; sorting still uses the full
// value that FillItem passes as the key.
QString Duration(double seconds) {
    return QString::fromStdString(report::FormatDuration(static_cast<int32_t>(seconds))).trimmed();
}

// The time is shown in the computer's local time zone.
QString Moment(int64_t t) {
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// Shows the end value with its difference from the start: 12 to 15 gives "15 (+3)", and 15 to 12
// gives "12 (−3)". The sign is part of the text, so the negative case passes the positive amount.
QString Change(int32_t start, int32_t end) {
    const int32_t change = end - start;
    return change > 0   ? QStringLiteral("%1 (+%2)").arg(end).arg(change)
           : change < 0 ? QStringLiteral("%1 (−%2)").arg(end).arg(-change)
                        : QStringLiteral("%1 (±0)").arg(end);
}

// The column order here must match the order in which FillItem writes its cells. Nine fixed
// columns come first, then three groups with one column per mode, then one column per grade level.
// With two modes the groups start at columns 9, 11 and 13, and the grades at 15.
QStringList Headers(const std::vector<int32_t>& modes) {
    QStringList headers = {
        QStringLiteral("問題集"),    QStringLiteral("学習時間"),   QStringLiteral("セッション"),
        QStringLiteral("解答数"),    QStringLiteral("正解数"),     QStringLiteral("正答率"),
        QStringLiteral("1問あたり"), QStringLiteral("最初の学習"), QStringLiteral("最後の学習")};
    for (int32_t mid : modes)
        headers
            << QStringLiteral("学習時間 [%1]").arg(QString::fromStdString(report::ModeName(mid)));
    // Passing both strings to one arg call fills both markers in a single step, so a percent sign
    // in a mode name is not taken for a marker.
    for (int32_t mid : modes)
        headers << QStringLiteral("正答率%1%以下 [%2]")
                       .arg(QString::number(report::kLowRatePercent, 'f', 0),
                            QString::fromStdString(report::ModeName(mid)));
    for (int32_t mid : modes)
        headers
            << QStringLiteral("進行状況 [%1]").arg(QString::fromStdString(report::ModeName(mid)));
    for (const report::GradeLevels& grade : report::kGradeLevels)
        headers << QStringLiteral("レベル %1").arg(QChar(grade.name));
    return headers;
}

void FillItem(FigureItem& item, const report::Breakdown& breakdown,
              const report::BreakdownEntry& entry) {
    const report::BreakdownSums& s = entry.sums;
    const bool set = entry.kind == report::BreakdownKind::Set;
    // Counts through the columns in the order of Headers. Every branch below has to advance it,
    // even for a cell left blank, or all later figures would land under the wrong heading.
    int c = 0;
    item.set(c++, QString::fromStdString(entry.name.empty() ? entry.path : entry.name),
             std::nullopt);
    item.setToolTip(0, QString::fromStdString(entry.path));
    item.setData(0, CSetsTab::kElementIdRole, entry.eid);
    item.setData(0, CSetsTab::kIsSetRole, set);
    item.set(c++, Duration(s.studySeconds), s.studySeconds);
    item.set(c++, QString::number(s.sessions), static_cast<double>(s.sessions));
    item.set(c++, QString::number(s.answers), static_cast<double>(s.answers));
    item.set(c++, QString::number(s.correct), static_cast<double>(s.correct));
    // The rate is a fraction: 0.853 is shown as "85.3 %" and sorted as 0.853. Without a rate the
    // text is empty and no key is set, so the row sorts before those with a number.
    const auto rate = s.CorrectRate();
    item.set(c++, rate ? QStringLiteral("%1 %").arg(*rate * 100, 0, 'f', 1) : QString(), rate);
    const auto perAnswer = s.SecondsPerAnswer();
    item.set(c++, perAnswer ? QStringLiteral("%1 秒").arg(*perAnswer, 0, 'f', 1) : QString(),
             perAnswer);
    // Without a session there is no first or last time to show, so both cells stay blank and
    // without a key.
    const bool any = s.sessions > 0;
    item.set(c++, any ? Moment(s.firstSession) : QString(),
             any ? std::optional<double>(static_cast<double>(s.firstSession)) : std::nullopt);
    item.set(c++, any ? Moment(s.lastSession) : QString(),
             any ? std::optional<double>(static_cast<double>(s.lastSession)) : std::nullopt);
    // Relies on modeSeconds holding one value per mode, in the order of breakdown.modes, to stay
    // in step with the headings.
    for (double seconds : s.modeSeconds) item.set(c++, Duration(seconds), seconds);
    const std::size_t modes = breakdown.modes.size();
    for (std::size_t m = 0; m < modes; ++m) {
        // Low rates, progress and grades are filled for sets alone; a folder skips the cell but
        // still counts the column.
        if (!set) {
            ++c;
            continue;
        }
        const auto& mode = entry.report.modes[m];
        item.set(c++, Change(mode.lowRateAtStart, mode.lowRateAtEnd), mode.lowRateAtEnd);
    }
    for (std::size_t m = 0; m < modes; ++m) {
        if (!set) {
            ++c;
            continue;
        }
        const auto& p = entry.report.modes[m].progress;
        // Pass 2 with 30 of 120 done reads "2回目 30/120" and sorts as 0.25. The check on total
        // avoids dividing by zero and gives an empty set the key 0.
        item.set(c++, QStringLiteral("%1回目 %2/%3").arg(p.pass).arg(p.done).arg(p.total),
                 p.total > 0 ? static_cast<double>(p.done) / p.total : 0.0);
    }
    for (const report::ReportFigures::Grade& grade : entry.report.grades) {
        if (!set) {
            ++c;
            continue;
        }
        item.set(c++, Change(grade.atStart, grade.atEnd), grade.atEnd);
    }
}

// Walks the nodes depth first. A null parent puts the item at the top level of the tree; otherwise
// it becomes a child. The constructor inserts each item, so the tree owns it. Nodes refer to
// entries by index, so a set under two folders gets two items filled from the same entry.
void AddNodes(const report::Breakdown& breakdown, const std::vector<report::BreakdownNode>& nodes,
              QTreeWidgetItem* parent, QTreeWidget* tree) {
    for (const report::BreakdownNode& node : nodes) {
        auto* item = parent ? new FigureItem(parent) : new FigureItem(tree);
        FillItem(*item, breakdown, breakdown.entries[node.entry]);
        AddNodes(breakdown, node.children, item, tree);
    }
}

QString AskCsvPath(QWidget* owner) {
    return AskSavePath(owner, QStringLiteral("CSV として保存"), QStringLiteral("問題集別.csv"),
                       QStringLiteral("CSV ファイル (*.csv)"), QStringLiteral(".csv"));
}

}  // namespace

CSetsTab::CSetsTab(QWidget* parent) : CDetailTab(parent), m_choosePath(AskCsvPath) {
    m_tree = new QTreeWidget(this);
    m_tree->setSortingEnabled(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_saveCsv = new QPushButton(QStringLiteral("CSV として保存..."), this);
    m_saveCsv->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveCsv);
    body()->addWidget(m_tree, 1);
    body()->addLayout(buttons);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnItemActivated(item); });
    connect(m_saveCsv, &QPushButton::clicked, this, [this] { OnSaveCsv(); });
}

void CSetsTab::setRequest(sqliteplus::SqliteConnection&, const report::AnalysisRequest& request) {
    // The work gets its own copy of the request and takes its statement from the connection passed
    // to it, not from setRequest's parameter. It returns a second function that fills the widgets
    // once the figures are ready. The shared pointer keeps that function copyable, as
    // std::function requires, and lets the breakdown be moved into Show instead of copied.
    Compute([tab = this, request](sqliteplus::SqliteConnection& copy) -> std::function<void()> {
        auto breakdown = std::make_shared<report::Breakdown>(
            report::ComputeBreakdown(request, copy.createStatement()));
        return [tab, breakdown] { tab->Show(std::move(*breakdown)); };
    });
}

// Drops the figures together with the rows, so no CSV of an earlier request can be saved. m_sorted
// is kept, so the next table comes up in the user's order.
void CSetsTab::clearRequest() {
    m_breakdown.reset();
    m_tree->clear();
    m_saveCsv->setEnabled(false);
}

void CSetsTab::Show(report::Breakdown breakdown) {
    // The order the user chose stays; at first, the most studied first.
    const bool first = !m_sorted;
    const QStringList headers = Headers(breakdown.modes);
    int column = first ? 1 : m_tree->header()->sortIndicatorSection();
    // The number of columns depends on the modes, so a remembered column may not exist in the new
    // table; study time, column 1, takes its place.
    if (column < 0 || column >= headers.size()) column = 1;
    const Qt::SortOrder order =
        first ? Qt::DescendingOrder : m_tree->header()->sortIndicatorOrder();
    m_sorted = true;
    // With sorting on, each inserted or changed item could be moved while it is still being
    // filled. Sorting is turned back on once all rows are in.
    m_tree->setSortingEnabled(false);
    m_tree->clear();
    m_tree->setHeaderLabels(headers);
    AddNodes(breakdown, breakdown.tree, nullptr, m_tree);
    m_tree->expandAll();
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(column, order);
    // Moved last because the headings and items above are built from it. The CSV is later made
    // from this copy, not from the tree, so the sorting on screen does not affect it.
    m_breakdown = std::move(breakdown);
    m_saveCsv->setEnabled(true);
}

void CSetsTab::OnItemActivated(QTreeWidgetItem* item) {
    if (item && item->data(0, kIsSetRole).toBool())
        emit analyseSet(item->data(0, kElementIdRole).toInt());
}

void CSetsTab::OnSaveCsv() {
    if (!m_breakdown) return;
    // A missing chooser counts as a cancelled dialog: the path is empty and nothing is written.
    const QString path = m_choosePath ? m_choosePath(this) : QString();
    if (path.isEmpty()) return;
    std::string error;
    if (files::replaceFileContents(path.toStdString(), report::BreakdownSetsCsv(*m_breakdown),
                                   &error))
        RememberSaveFolder(path);
    else
        TellUser(this, WithDetails(QString::fromUtf8(kNotSaved).arg(path), error));
}

}  // namespace ui
