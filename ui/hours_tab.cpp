// The 時間帯 tab: the breakdown's week computed beside the window's thread,
// then shown by the week view.
#include "ui/hours_tab.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "charts/week_view.h"
#include "report/breakdown.h"
#include "report/format.h"
#include "ui/save_image.h"

namespace ui {
// The save button stays disabled until Show brings a first week, so OnSaveImage is not offered
// while there is nothing to draw.
CHoursTab::CHoursTab(QWidget* parent)
    : CDetailTab(parent), m_choosePath([](QWidget* owner) {
          return AskImagePath(owner, QStringLiteral("時間帯別.png"));
      }) {
    m_view = new charts::WeekView(this);
    m_threshold = new QSpinBox(this);
    m_threshold->setRange(1, 100000);
    m_threshold->setValue(report::kThinCellAnswers);
    m_threshold->setSuffix(QStringLiteral(" 問"));
    auto* thresholdLabel = new QLabel(QStringLiteral("解答数がこれ未満の時間帯は斜線:"), this);
    thresholdLabel->setBuddy(m_threshold);
    m_saveImage = new QPushButton(QStringLiteral("画像として保存..."), this);
    m_saveImage->setEnabled(false);
    auto* controls = new QHBoxLayout;
    controls->addWidget(thresholdLabel);
    controls->addWidget(m_threshold);
    controls->addStretch(1);
    controls->addWidget(m_saveImage);
    body()->addLayout(controls);
    body()->addWidget(m_view, 1);

    connect(m_threshold, &QSpinBox::valueChanged, this,
            [this](int answers) { m_view->setThreshold(answers); });
    connect(m_saveImage, &QPushButton::clicked, this, [this] { OnSaveImage(); });
}

void CHoursTab::setRequest(sqliteplus::SqliteConnection&, const report::AnalysisRequest& request) {
    // The work uses only its own copies of the request and the database. The widgets are touched
    // by the function it returns, not by the work itself.
    Compute([tab = this, request](sqliteplus::SqliteConnection& copy) -> std::function<void()> {
        // The week needs the sweep only, not each set's report.
        auto breakdown = std::make_shared<report::Breakdown>(
            report::SweepBreakdown(report::ReadBreakdownRows(request, copy.createStatement())));
        // The names keep the order of the breakdown's modes, so a mode's index finds its name too.
        QStringList names;
        for (int32_t mid : breakdown->modes) names << QString::fromStdString(report::ModeName(mid));
        return [tab, breakdown, names] { tab->Show(breakdown->week, names); };
    });
}

void CHoursTab::clearRequest() {
    // Show enables the save button, so it is disabled after the call. The other way round an empty
    // week could be saved.
    Show(report::WeekCells{}, {});
    m_saveImage->setEnabled(false);
}

void CHoursTab::Show(const report::WeekCells& cells, const QStringList& modeNames) {
    // The week is kept beside the view because the saved picture is drawn from these values, not
    // taken from the screen.
    m_cells = cells;
    m_modeNames = modeNames;
    m_view->setWeek(cells, modeNames);
    m_saveImage->setEnabled(true);
}

void CHoursTab::OnSaveImage() {
    const QString path = m_choosePath ? m_choosePath(this) : QString();
    if (path.isEmpty()) return;
    // The threshold is read at the moment of saving, so the picture hatches by the value the spin
    // box shows then.
    SaveImage(this, path, [this](const QString& to, QString& error) {
        return charts::SaveWeekImage(m_cells, m_modeNames, m_threshold->value(), to, error);
    });
}

}  // namespace ui
