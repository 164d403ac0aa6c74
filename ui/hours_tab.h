// CHoursTab: the 時間帯 tab of the 詳細分析 window.  When the request's
// period was studied: the 7 x 24 grid of the week (日 to 土 down, 0 to 23
// o'clock across) with the study minutes per hour and per weekday beside it
// (charts/week_view.h), the threshold below which a cell counts as thin
// (hatched, left out of the rate scale) shown and adjustable, and
// 画像として保存... writing the view as a PNG or SVG picture, as
// orvtamo-report --hours draws it.
#pragma once

#include <QString>
#include <QStringList>

#include "report/breakdown_types.h"
#include "ui/detail_tab.h"
#include "ui/save_image.h"

class QPushButton;
class QSpinBox;

namespace charts {
class WeekView;
}

namespace ui {

class CHoursTab : public CDetailTab {
    Q_OBJECT
  public:
    explicit CHoursTab(QWidget* parent = nullptr);

    void setRequest(sqliteplus::SqliteConnection& connection,
                    const report::AnalysisRequest& request) override;

    charts::WeekView* m_view = nullptr;
    QSpinBox* m_threshold = nullptr;
    QPushButton* m_saveImage = nullptr;
    // Where 画像として保存... writes; a save dialog unless a test sets it.
    ImagePathChooser m_choosePath;

  protected:
    void clearRequest() override;

  private:
    void Show(const report::WeekCells& cells, const QStringList& modeNames);
    void OnSaveImage();

    report::WeekCells m_cells{};
    QStringList m_modeNames;
};

}  // namespace ui
