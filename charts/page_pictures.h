// The pictures of the study page (report/study_page_types.h): the calendar
// of its year and the three charts, drawn as SVG as the calendar's and the
// charts' pictures are.  Used by the window and by orvtamo-report's plug-in.
#pragma once

#include <QString>

#include "report/study_page_types.h"

namespace charts {

// Draws the pictures of `page` into `pictures` (the calendar only where the
// page has one); false with a one-line message in `error`.  Needs a
// QApplication.
bool RenderStudyPagePictures(const report::StudyPage& page, report::StudyPagePictures& pictures,
                             QString& error);

}  // namespace charts
