/*
 * Lists a request's questions in a filtered, sortable table, shows one question's texts, answers
 * and levels below it, and copies or saves rows. setRequest has a QuestionTable computed from a
 * copy of the database; ShowTable takes it, refills the mode choice and feeds the model, which the
 * filter wraps for the view. A row thus has three numbers: its place in the view, in the model
 * (drill order) and in the table; mapToSource leads from the first to the second, TableRow to the
 * third. A choice made through ShowQuestions waits in m_wanted until it can be applied.
 */
#include "ui/questions_tab.h"

#include <utility>

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "report/format.h"
#include "ui/save_folder.h"

namespace ui {

namespace {

// The columns, left to right.
enum Column {
    // The values index kHeadings and are the cases of data(), so a new column needs its heading at
    // the same place and a case of its own. kColumns stays last, as the count.
    kQid,
    kQuestion,
    kAnswer,
    kSets,
    kState,
    kRate,
    kRateChange,
    kAnswers,
    kMisses,
    kSeconds,
    kPerAnswer,
    kLevel,
    kLevelChange,
    kLast,
    kColumns
};

// The array takes its size from kColumns, so a list one heading short still compiles and leaves a
// null pointer at the end.
const char* const kHeadings[kColumns] = {
    "ID",     "問題",   "解答",     "問題集",  "状態",       "正答率",     "増減",
    "解答数", "誤答数", "学習時間", "秒/解答", "記憶レベル", "レベル増減", "最終解答"};

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

// The change over the period comes first. Only a question without one is named by its state at the
// end, as 未学習 or 良好.
QString StateText(const report::QuestionFigures& f) {
    switch (f.change()) {
        case report::StateChange::Entered:
            return QStringLiteral("新たに苦手");
        case report::StateChange::Stayed:
            return QStringLiteral("苦手");
        case report::StateChange::Left:
            return QStringLiteral("克服");
        case report::StateChange::None:
            break;
    }
    return f.stateAtEnd == report::QuestionState::Unlearned ? QStringLiteral("未学習")
                                                            : QStringLiteral("良好");
}

// The sign is chosen before rounding and the number written without its own: -2.5 at one decimal
// gives －2.5, 0.04 gives ＋0.0, and exactly zero gives ±0.0.
QString Signed(double value, int decimals) {
    const QString sign = value > 0   ? QStringLiteral("＋")
                         : value < 0 ? QStringLiteral("－")
                                     : QStringLiteral("±");
    return sign + QString::number(value < 0 ? -value : value, 'f', decimals);
}

QString AskCsvPath(QWidget* owner) {
    return AskSavePath(owner, QStringLiteral("CSV に保存"), QStringLiteral("問題.csv"),
                       QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"));
}

}  // namespace

// The rows of a question table for one mode (or all), in the drill order:
// each column's text, and under Qt::UserRole the value it sorts by (a
// missing value sorts first).
class CQuestionsModel : public QAbstractTableModel {
  public:
    explicit CQuestionsModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Recomputes the figures and the order for one mode, or for all modes when `mode` is empty; a
    // null table leaves no rows. The view's selection is dropped by the reset without a
    // selectionChanged signal, so the callers refresh the detail panes themselves.
    void Reset(std::shared_ptr<const report::QuestionTable> table,
               std::optional<std::size_t> mode) {
        beginResetModel();
        m_table = std::move(table);
        m_figures.clear();
        m_order.clear();
        if (m_table) {
            for (const report::QuestionRow& row : m_table->rows)
                m_figures.push_back(report::FiguresOf(row, mode));
            // The figures stay in the table's order and only this list is in drill order, so a
            // model row must pass through TableRow before it indexes either the rows or the
            // figures.
            m_order = report::DrillOrder(*m_table, mode);
        }
        endResetModel();
    }
    // The index in the table's rows of model row `row`.
    std::size_t TableRow(int row) const { return m_order.at(static_cast<std::size_t>(row)); }
    const report::QuestionRow& Row(int row) const { return m_table->rows[TableRow(row)]; }
    const report::QuestionFigures& Figures(int row) const { return m_figures[TableRow(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A cell has no children: a valid parent gets no rows, as Qt expects of a table model.
        return parent.isValid() ? 0 : static_cast<int>(m_order.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= kColumns)
            return {};
        return QString::fromUtf8(kHeadings[section]);
    }
    // Long because each column of the table is one case of one switch, its
    // text and its sort key side by side.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !m_table) return {};
        const report::QuestionRow& row = Row(index.row());
        const report::QuestionFigures& f = Figures(index.row());
        const int column = index.column();
        if (role == Qt::TextAlignmentRole)
            return column == kQuestion || column == kAnswer || column == kSets || column == kState
                       ? QVariant()
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::UserRole) return {};
        // Under Qt::UserRole a cell gives a number where its text would sort wrongly, as "100"
        // would come before "20".
        const bool key = role == Qt::UserRole;
        const std::optional<double> rate = f.atEnd.rate();
        const std::optional<double> rateAtStart = f.atStart.rate();
        switch (column) {
            case kQid:
                return key ? QVariant(row.qid) : QVariant(QString::number(row.qid));
            case kQuestion:
                return OneLine(row.question);
            case kAnswer:
                return OneLine(row.answer);
            case kSets:
                return FromUtf8(report::JoinedSets(row));
            case kState:
                // The change decides and the state at the end breaks ties: change 2 with state 1
                // gives 7. This holds while the state's values lie within 0 to 2; a fourth state
                // would need a larger factor.
                return key ? QVariant(static_cast<int>(f.change()) * 3 +
                                      static_cast<int>(f.stateAtEnd))
                           : QVariant(StateText(f));
            case kRate:
                // The rate is a fraction, so 0.875 reads 87.5 %. The key -1 puts a question
                // without a rate before one with rate 0.
                if (key) return rate ? *rate : -1.0;
                return rate ? QString::number(*rate * 100, 'f', 1) + QStringLiteral(" %")
                            : QString();
            case kRateChange:
                // Both ends must have a rate. A fall from 1 to 0 is already -1, so a missing
                // change needs a key much further down. From 0.6 to 0.75 the text is ＋15.0, in
                // percentage points.
                if (!rate || !rateAtStart) return key ? QVariant(-1e9) : QVariant(QString());
                return key ? QVariant(*rate - *rateAtStart)
                           : QVariant(Signed((*rate - *rateAtStart) * 100, 1));
            case kAnswers:
                return key ? QVariant(f.inPeriod.answers())
                           : QVariant(QString::number(f.inPeriod.answers()));
            case kMisses:
                return key ? QVariant(f.inPeriod.incorrect)
                           : QVariant(QString::number(f.inPeriod.incorrect));
            case kSeconds:
                return key ? QVariant(f.secondsInPeriod)
                           : QVariant(QString::fromStdString(
                                 report::FormatDuration(static_cast<int32_t>(f.secondsInPeriod))));
            case kPerAnswer: {
                const std::optional<double> per = f.secondsPerAnswer();
                if (key) return per ? *per : -1.0;
                return per ? QString::number(*per, 'f', 1) : QString();
            }
            case kLevel:
                // Level 0 is a value of its own, so a question without memory data sorts below it
                // with -1 and shows an empty cell.
                if (!row.memory) return key ? QVariant(-1) : QVariant(QString());
                return key ? QVariant(row.memory->levelAtEnd) : QVariant(LevelText(row));
            case kLevelChange: {
                if (!row.memory) return key ? QVariant(-1e9) : QVariant(QString());
                const int change = row.memory->levelAtEnd - row.memory->levelAtStart;
                return key ? QVariant(change) : QVariant(Signed(change, 0));
            }
            case kLast:
                // Both keys of this column are doubles, so that comparing two of them does not
                // squeeze -1e18 into an integer type too small for it.
                if (!row.lastAnswered) return key ? QVariant(-1e18) : QVariant(QString());
                return key ? QVariant(static_cast<double>(*row.lastAnswered))
                           : QVariant(QString::fromStdString(
                                 report::FormatDateTime(static_cast<int32_t>(*row.lastAnswered))));
        }
        return {};
    }

  private:
    static QString OneLine(const std::string& text) {
        QString line = FromUtf8(text);
        // A line break becomes one space and a carriage return vanishes, so "a\r\nb" reads "a b".
        // This also keeps a copied question or answer on one line of the clipboard text.
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        return line;
    }
    // The row must have memory data; data() checks that before calling. The grade's letter follows
    // the level in parentheses when the row has a grade.
    static QString LevelText(const report::QuestionRow& row) {
        const std::optional<std::size_t> grade = report::GradeAtEnd(row);
        QString text = QString::number(row.memory->levelAtEnd);
        if (grade)
            text += QStringLiteral(" (%1)").arg(QLatin1Char(report::kGradeLevels[*grade].name));
        return text;
    }

    // Shared with the tab and const: the rows stay alive as long as either holds them, and the
    // figures computed from them cannot go out of date.
    std::shared_ptr<const report::QuestionTable> m_table;
    std::vector<report::QuestionFigures> m_figures;  // per table row
    std::vector<std::size_t> m_order;                // model row -> table row
};

// The rows the state, grade and search filters let through; sorting by the
// values under Qt::UserRole.
class CQuestionsFilter : public QSortFilterProxyModel {
  public:
    CQuestionsFilter(CQuestionsModel* model, QObject* parent)
        : QSortFilterProxyModel(parent), m_model(model) {
        setSourceModel(model);
        setSortRole(Qt::UserRole);
    }
    void Set(CQuestionsTab::Show show, std::optional<std::size_t> grade, const QString& search) {
        m_show = show;
        m_grade = grade;
        m_search = search;
        // Has the rows tested again; without it the view would keep the rows the previous choice
        // let through.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // `row` counts in the source model, not in the view, which is what Figures and Row expect.
        // The figures are those of the mode last given to Reset, so the same state choice can let
        // other rows through after a change of mode.
        const report::QuestionFigures& f = m_model->Figures(row);
        using Show = CQuestionsTab::Show;
        // Low and Unlearned ask for the state at the end, Entered and Left for the change over the
        // period. A question that has newly become low can therefore appear under both Low and
        // Entered.
        switch (m_show) {
            case Show::Low:
                if (f.stateAtEnd != report::QuestionState::Low) return false;
                break;
            case Show::Entered:
                if (f.change() != report::StateChange::Entered) return false;
                break;
            case Show::Left:
                if (f.change() != report::StateChange::Left) return false;
                break;
            case Show::Unlearned:
                if (f.stateAtEnd != report::QuestionState::Unlearned) return false;
                break;
            case Show::All:
                break;
        }
        const report::QuestionRow& q = m_model->Row(row);
        // Two optionals are compared, so a question without a grade differs from the chosen one
        // and is hidden. With no grade chosen the test is skipped.
        if (m_grade && report::GradeAtEnd(q) != m_grade) return false;
        if (m_search.isEmpty()) return true;
        // The search reads the stored text, where a line break is still a line break, and not the
        // one-line form shown in the cell.
        return FromUtf8(q.question).contains(m_search, Qt::CaseInsensitive) ||
               FromUtf8(q.answer).contains(m_search, Qt::CaseInsensitive);
    }

  private:
    // The source model under its own type, so that Figures and Row can be called without a cast.
    // The tab owns it.
    CQuestionsModel* m_model;
    CQuestionsTab::Show m_show = CQuestionsTab::Show::All;
    std::optional<std::size_t> m_grade;
    QString m_search;
};

CQuestionsTab::CQuestionsTab(QWidget* parent) : CDetailTab(parent), m_choosePath(AskCsvPath) {
    m_modeLines = new QLabel(this);
    m_modeLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_mode = new QComboBox(this);
    m_state = new QComboBox(this);
    // The entries stand in the order of the Show values, because the index is cast to Show and
    // back. Reordering one side alone would filter by the wrong state.
    for (const char* label : {"苦手", "新たに苦手", "克服", "未学習", "すべて"})
        m_state->addItem(QString::fromUtf8(label));
    m_state->setCurrentIndex(static_cast<int>(Show::All));
    m_grade = new QComboBox(this);
    // Entry 0 means no grade filter, so grade i of kGradeLevels sits at entry i + 1.
    // OnFilterChanged and ApplyWanted both count on this shift.
    m_grade->addItem(QStringLiteral("すべてのレベル"));
    for (const report::GradeLevels& grade : report::kGradeLevels)
        m_grade->addItem(QStringLiteral("レベル %1").arg(QLatin1Char(grade.name)));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("問題と解答を検索"));
    m_search->setClearButtonEnabled(true);
    m_save = new QPushButton(QStringLiteral("CSV に保存..."), this);
    m_copy = new QPushButton(QStringLiteral("コピー"), this);
    m_save->setEnabled(false);
    m_copy->setEnabled(false);

    QAction* copyKey = MakeTable();

    m_texts = new QPlainTextEdit(this);
    m_texts->setReadOnly(true);
    // The five columns are filled by position in OnSelectionChanged, so the headings and the cells
    // there must keep the same order.
    m_answers = new QTableWidget(0, 5, this);
    m_answers->setHorizontalHeaderLabels({QStringLiteral("日時"), QStringLiteral("モード"),
                                          QStringLiteral("正解"), QStringLiteral("不正解"),
                                          QStringLiteral("秒")});
    m_answers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_answers->verticalHeader()->hide();
    m_levels = new QLabel(this);
    m_levels->setWordWrap(true);

    LayOut();

    // Connected after the choosers are filled and the table is made: the slots use the model and
    // the filter, and filling a combo box already changes its index.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChanged(); });
    connect(m_state, &QComboBox::currentIndexChanged, this, [this] { OnFilterChanged(); });
    connect(m_grade, &QComboBox::currentIndexChanged, this, [this] { OnFilterChanged(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { OnFilterChanged(); });
    // The selection model comes with setModel in MakeTable. Giving the view another model later
    // would replace it and leave this connection on the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(copyKey, &QAction::triggered, this, [this] { OnCopy(); });
}

// The table of questions over the filtered model; its copy key, which the
// constructor connects.
QAction* CQuestionsTab::MakeTable() {
    m_model = new CQuestionsModel(this);
    m_filter = new CQuestionsFilter(m_model, this);
    m_view = new QTableView(this);
    m_view->setModel(m_filter);
    // Turning sorting on sorts at once by the header's current section; clearing the indicator
    // next brings the drill order back.
    m_view->setSortingEnabled(true);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // the drill order
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->setWordWrap(false);
    auto* copyKey = new QAction(m_view);
    copyKey->setShortcut(QKeySequence::Copy);
    // The key acts only while the table itself has the focus, so copying in the search field or
    // the text pane still copies the text selected there.
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(copyKey);
    return copyKey;
}

// The choosers above the table; below it, the chosen question's texts and
// levels beside its answers.
void CQuestionsTab::LayOut() {
    auto* choosers = new QHBoxLayout;
    choosers->addWidget(new QLabel(QStringLiteral("モード"), this));
    choosers->addWidget(m_mode);
    choosers->addWidget(new QLabel(QStringLiteral("表示"), this));
    choosers->addWidget(m_state);
    choosers->addWidget(m_grade);
    choosers->addWidget(m_search, 1);
    choosers->addWidget(m_copy);
    choosers->addWidget(m_save);

    auto* detail = new QWidget(this);
    auto* detailLayout = new QHBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* textsAndLevels = new QVBoxLayout;
    textsAndLevels->addWidget(m_texts, 1);
    textsAndLevels->addWidget(m_levels);
    detailLayout->addLayout(textsAndLevels, 1);
    detailLayout->addWidget(m_answers, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_view);
    split->addWidget(detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    body()->addWidget(m_modeLines);
    body()->addLayout(choosers);
    body()->addWidget(split, 1);
}

void CQuestionsTab::setRequest(sqliteplus::SqliteConnection& connection,
                               const report::AnalysisRequest& request) {
    // Kept for OnSelectionChanged, which reads a single question's answers through this
    // connection. It must therefore outlive its use here, while the table is computed on the copy.
    m_connection = &connection;
    m_request = request;
    Compute([tab = this, request](sqliteplus::SqliteConnection& copy) -> std::function<void()> {
        auto table = std::make_shared<const report::QuestionTable>(
            report::ComputeQuestions(request, copy.createStatement()));
        // std::function needs a closure that can be copied, which a shared pointer allows. As the
        // table is moved out, the returned function is good for one call.
        return [tab, table = std::move(table)]() mutable { tab->ShowTable(std::move(table)); };
    });
}

void CQuestionsTab::clearRequest() {
    // Reset before ShowTable, which ends in OnSelectionChanged: that must find no request left to
    // read answers for.
    m_request.reset();
    ShowTable(nullptr);
}

void CQuestionsTab::ShowQuestions(std::optional<int32_t> mid, Show show,
                                  std::optional<std::size_t> grade) {
    // A later wish replaces an earlier one. While a table is still being computed the wish waits,
    // since ShowTable will refill the mode list and would apply it to the new modes; otherwise it
    // takes effect at once.
    m_wanted = Wanted{mid, show, grade};
    if (m_table && !IsComputing()) ApplyWanted();
}

void CQuestionsTab::ApplyWanted() {
    if (!m_wanted) return;
    const Wanted wanted = *m_wanted;
    // A wish is used once, so that tables shown later keep what the user has chosen since.
    m_wanted.reset();
    int modeIndex = 0;  // 全モード
    // Starts after entry 0, which stands for all modes and carries -1. A wished mode that the
    // table does not have leaves that entry chosen.
    for (int i = 1; i < m_mode->count(); ++i)
        if (wanted.mid && m_mode->itemData(i).toInt() == *wanted.mid) modeIndex = i;
    m_mode->setCurrentIndex(modeIndex);
    m_state->setCurrentIndex(static_cast<int>(wanted.show));
    m_grade->setCurrentIndex(wanted.grade ? static_cast<int>(*wanted.grade) + 1 : 0);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 gives up sorting, so the rows return to the model's drill order even if the user
    // had clicked a heading before.
    m_filter->sort(-1);
}

void CQuestionsTab::ShowTable(std::shared_ptr<const report::QuestionTable> table) {
    m_table = std::move(table);
    // Clearing and refilling the box would otherwise run OnModeChanged on a half-built list.
    std::optional<QSignalBlocker> block(m_mode);
    // The mode's id is remembered rather than its place, because the new table may list other
    // modes or list them elsewhere.
    const QVariant chosen = m_mode->currentData();
    m_mode->clear();
    m_mode->addItem(QStringLiteral("全モード"), -1);
    QStringList lines;
    if (m_table) {
        for (std::size_t m = 0; m < m_table->modes.size(); ++m) {
            const report::QuestionTable::Mode& mode = m_table->modes[m];
            const QString name = QString::fromStdString(report::ModeName(mode.mid));
            m_mode->addItem(name, mode.mid);
            int64_t low = 0, entered = 0, left = 0;
            for (const report::QuestionRow& row : m_table->rows) {
                // Each comparison adds 1 or 0. A row's modes are indexed like the table's own list
                // of modes.
                low += row.modes[m].stateAtEnd == report::QuestionState::Low;
                entered += row.modes[m].change() == report::StateChange::Entered;
                left += row.modes[m].change() == report::StateChange::Left;
            }
            const QString unlearned =
                mode.neverStudiedAtEnd > 0
                    ? QStringLiteral("うち未学習 %1、").arg(mode.neverStudiedAtEnd)
                    : QString();
            // Questions never studied in the mode are counted apart from the rows and added to the
            // low ones: 12 low rows and 30 never studied, with 4 entered and 5 left, read 苦手 42
            // 問（うち未学習 30、新たに苦手 4、克服 5）. With none unstudied that clause is left out.
            lines << QStringLiteral("%1：苦手 %2 問（%3新たに苦手 %4、克服 %5）")
                         .arg(name)
                         .arg(low + mode.neverStudiedAtEnd)
                         .arg(unlearned)
                         .arg(entered)
                         .arg(left);
        }
        if (m_table->modes.empty()) lines << QStringLiteral("この期間に学習したモードはありません");
    }
    m_modeLines->setText(lines.join(QLatin1Char('\n')));
    const int again = m_mode->findData(chosen);
    m_mode->setCurrentIndex(again >= 0 ? again : 0);
    // Signals return only after the index is set, so the model is filled once, by the direct Reset
    // below. They must be back before ApplyWanted, whose changes reach the model and the filter
    // through them.
    block.reset();
    m_model->Reset(m_table, ChosenMode());
    m_save->setEnabled(m_table != nullptr);
    m_copy->setEnabled(m_table != nullptr);
    OnFilterChanged();
    ApplyWanted();
    m_view->resizeColumnsToContents();
    // Fitting to the contents gives a long text its full width, which would push the figures out
    // of sight, so the text columns stop at 240 pixels.
    for (int column : {kQuestion, kAnswer, kSets})
        if (m_view->columnWidth(column) > 240) m_view->setColumnWidth(column, 240);
    // The reset dropped the selection without a signal; this clears the texts and answers of the
    // question shown before.
    OnSelectionChanged();
}

// Entry 0 or no entry means all modes; entry 3 is modes[2]. This relies on ShowTable adding the
// modes in the table's order.
std::optional<std::size_t> CQuestionsTab::ChosenMode() const {
    if (!m_table || m_mode->currentIndex() <= 0) return std::nullopt;
    return static_cast<std::size_t>(m_mode->currentIndex() - 1);
}

void CQuestionsTab::OnModeChanged() {
    m_model->Reset(m_table, ChosenMode());
    OnFilterChanged();
    OnSelectionChanged();
}

void CQuestionsTab::OnFilterChanged() {
    const int grade = m_grade->currentIndex();
    // The search is trimmed, so a field holding only spaces filters nothing.
    m_filter->Set(
        static_cast<Show>(m_state->currentIndex()),
        grade > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(grade - 1)) : std::nullopt,
        m_search->text().trimmed());
}

// The ids in the order the view shows them, after filter and sorting.
std::vector<int32_t> CQuestionsTab::ShownQuestions() const {
    std::vector<int32_t> qids;
    for (int r = 0; r < m_filter->rowCount(); ++r)
        qids.push_back(m_model->Row(m_filter->mapToSource(m_filter->index(r, 0)).row()).qid);
    return qids;
}

void CQuestionsTab::OnSelectionChanged() {
    // Emptied first, so that no selection, or one of several rows, leaves the panes blank rather
    // than showing an earlier question.
    m_texts->clear();
    m_answers->setRowCount(0);
    m_levels->clear();
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (!m_table || rows.size() != 1 || !m_request || !m_connection) return;
    // The selected index belongs to the filter, so it is mapped back before the model is asked;
    // the bare row number would name another question once the table is sorted or filtered.
    const report::QuestionRow& row = m_model->Row(m_filter->mapToSource(rows[0]).row());
    // Both texts go into one arg call, which fills the places in a single pass. With chained calls
    // a "%2" inside the question would be taken for the answer's place.
    m_texts->setPlainText(
        row.hasQuestionRow ? QStringLiteral("問題：%1\n\n解答：%2")
                                 .arg(FromUtf8(row.question), FromUtf8(row.answer))
                           : QStringLiteral("（問題 %1 はデータベースにありません）").arg(row.qid));
    const std::vector<report::QuestionAnswer> answers =
        report::ReadQuestionAnswers(*m_request, m_connection->createStatement(), row.qid);
    m_answers->setRowCount(static_cast<int>(answers.size()));
    for (int i = 0; i < m_answers->rowCount(); ++i) {
        const report::QuestionAnswer& a = answers[static_cast<std::size_t>(i)];
        const QStringList cells = {
            QString::fromStdString(report::FormatDateTime(static_cast<int32_t>(a.startTime))),
            QString::fromStdString(report::ModeName(a.mid)), QString::number(a.correct),
            QString::number(a.incorrect), QString::number(a.seconds)};
        // setItem gives each cell to the table, which deletes it when the row count is set back to
        // 0.
        for (int c = 0; c < cells.size(); ++c)
            m_answers->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    m_answers->resizeColumnsToContents();
    if (!row.memory) {
        m_levels->setText(QStringLiteral("記憶レベル：なし"));
        return;
    }
    QStringList climb;
    // Levels count from 1 and the times from 0, so level 3 is read at index 2. A level whose time
    // is 0 or less is left out of the list.
    for (std::size_t level = 1; level <= row.memory->levelTimes.size(); ++level) {
        const int32_t t = row.memory->levelTimes[level - 1];
        if (t > 0)
            climb << QStringLiteral("レベル %1：%2")
                         .arg(level)
                         .arg(QString::fromStdString(report::FormatDateTime(t)));
    }
    m_levels->setText(QStringLiteral("記憶レベル %1 → %2\n%3")
                          .arg(row.memory->levelAtStart)
                          .arg(row.memory->levelAtEnd)
                          .arg(climb.isEmpty() ? QStringLiteral("（到達の記録なし）")
                                               : climb.join(QLatin1Char('\n'))));
}

QString CQuestionsTab::SelectedText() const {
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // selectedRows need not follow the screen, for instance after rows were picked one by one, so
    // they are put in view order first.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    QStringList headings;
    for (int c = 0; c < kColumns; ++c) headings << QString::fromUtf8(kHeadings[c]);
    lines << headings.join(QLatin1Char('\t'));
    for (const QModelIndex& index : rows) {
        QStringList cells;
        // Cells are copied as displayed, not as their sort keys. A tab inside a text becomes a
        // space, since a tab separates the columns.
        for (int c = 0; c < kColumns; ++c)
            cells << m_filter->index(index.row(), c)
                         .data()
                         .toString()
                         .replace(QLatin1Char('\t'), QLatin1Char(' '));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CQuestionsTab::OnCopy() {
    // Without a selected row the clipboard keeps what it held, instead of receiving the headings
    // alone.
    if (!m_table || m_view->selectionModel()->selectedRows().isEmpty()) return;
    QApplication::clipboard()->setText(SelectedText());
}

void CQuestionsTab::OnSave() {
    if (!m_table) return;
    const QString path = m_choosePath ? m_choosePath(this) : QString();
    if (path.isEmpty()) return;
    // Saves the rows the filter lets through, in view order, whatever is selected. QuestionsCsv
    // takes positions in the table, hence the second step through TableRow: if view row 0 is model
    // row 4 and m_order[4] is 17, the first entry is 17.
    SaveCsvTo(path, [this] {
        std::vector<std::size_t> order;
        for (int r = 0; r < m_filter->rowCount(); ++r)
            order.push_back(m_model->TableRow(m_filter->mapToSource(m_filter->index(r, 0)).row()));
        return report::QuestionsCsv(*m_table, order);
    });
}

}  // namespace ui
