// The charts window: the history of its request at the chosen step, drawn
// by charts/, and its picture saved where the user says.  Every failure is
// told in a Japanese message box.
#include "ui/history_charts_wnd.h"

#include <exception>
#include <stdexcept>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "report/format.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {
namespace {

// The window's own messages.  The failures below it speak English to the
// command line (a series too long, a picture not written): here they are
// said in Japanese.
constexpr const char* kTooManyMoments =
    "期間が長すぎて、この間隔ではグラフを描けません。もっと長い間隔を選んでください。";
constexpr const char* kNoHistory = "学習の履歴を計算できませんでした。";
constexpr const char* kNotAPictureName = "画像の名前は .png か .svg で終わるものにしてください：%1";
constexpr const char* kNotSaved = "画像を保存できませんでした：%1";

// The save dialog; a name without a picture extension takes the chosen type's.
QString AskImagePath(QWidget* owner) {
    const QString png = QStringLiteral("PNG 画像 (*.png)");
    const QString svg = QStringLiteral("SVG 画像 (*.svg)");
    QString filter = png;
    QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("画像として保存"),
                                                QStringLiteral("学習グラフ.png"),
                                                png + QStringLiteral(";;") + svg, &filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    return path;
}

}  // namespace

CHistoryChartsWnd::CHistoryChartsWnd(sqliteplus::SqliteConnection& connection,
                                     report::AnalysisRequest request, const QString& title,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_connection(connection),
      m_request(std::move(request)),
      m_choosePath(AskImagePath) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    m_stepCombo = new QComboBox(this);
    const std::pair<const char*, report::SeriesStep> steps[] = {{"自動", report::SeriesStep::Auto},
                                                                {"日", report::SeriesStep::Day},
                                                                {"週", report::SeriesStep::Week},
                                                                {"月", report::SeriesStep::Month}};
    for (const auto& [text, step] : steps)
        m_stepCombo->addItem(QString::fromUtf8(text), static_cast<int>(step));
    auto* save = new QPushButton(QStringLiteral("画像として保存..."), this);
    m_charts = new charts::HistoryChartsView(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("間隔："), this));
    bar->addWidget(m_stepCombo);
    bar->addStretch();
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_charts, 1);
    resize(900, 720);

    connect(m_stepCombo, &QComboBox::activated, this, [this] { OnSelchangeStep(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveImage(); });
    OnSelchangeStep();
}

void CHistoryChartsWnd::OnSelchangeStep() {
    const auto step = static_cast<report::SeriesStep>(m_stepCombo->currentData().toInt());
    try {
        sqliteplus::StatementPtr db = m_connection.createStatement();
        m_data.history = report::ComputeHistory(
            m_request, db, report::SeriesMoments(m_request.start, m_request.end, step));
    } catch (const sqliteplus::SqliteException& e) {
        // The database's own words, as the analysis window gives them.
        ShowMessageBox(this, QString::fromStdString(e.message), QString::fromUtf8(kAppTitle),
                       MessageButtons::Ok);
        return;
    } catch (const report::AnalysisError& e) {
        ShowMessageBox(this, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle),
                       MessageButtons::Ok);
        return;
    } catch (const std::length_error&) {
        ShowMessageBox(this, QString::fromUtf8(kTooManyMoments), QString::fromUtf8(kAppTitle),
                       MessageButtons::Ok);
        return;
    } catch (const std::exception&) {
        ShowMessageBox(this, QString::fromUtf8(kNoHistory), QString::fromUtf8(kAppTitle),
                       MessageButtons::Ok);
        return;
    }
    m_data.modeNames.clear();
    for (int32_t mid : m_data.history.modes) m_data.modeNames.push_back(report::ModeName(mid));
    m_charts->setData(m_data);
}

void CHistoryChartsWnd::OnSaveImage() {
    const QString path = m_choosePath ? m_choosePath(this) : QString();
    if (path.isEmpty()) return;
    QString error;
    if (!charts::ImageFormatOf(path))
        ShowMessageBox(this, QString::fromUtf8(kNotAPictureName).arg(path),
                       QString::fromUtf8(kAppTitle), MessageButtons::Ok);
    else if (!charts::SaveChartImage(m_data, path, charts::kDefaultImageSize, error))
        ShowMessageBox(this, QString::fromUtf8(kNotSaved).arg(path), QString::fromUtf8(kAppTitle),
                       MessageButtons::Ok);
}

}  // namespace ui
