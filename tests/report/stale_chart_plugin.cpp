// A chart plug-in of another build, for the loader's version check: built
// with the version ORV_STALE_VERSION names, or, without it, as a plug-in from
// before the version was exported.  It draws nothing: it hands back a note as
// the picture, so that a loader that called it would write it and be caught.
#include <string>
#include <vector>

#include "report/history_types.h"

#ifdef ORV_STALE_VERSION
extern "C" const char* orvtamo_chart_plugin_version() { return ORV_STALE_VERSION; }
#endif

extern "C" bool orvtamo_render_chart_image(const report::History&, const std::vector<std::string>&,
                                           bool, std::string& bytes, std::string&) {
    bytes = "drawn by a plug-in of another build\n";
    return true;
}
