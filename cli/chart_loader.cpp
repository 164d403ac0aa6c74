// The loader of the chart plug-in (chart_loader.h): finds
// orvtamo-report-charts.so beside the program or in its library folder,
// checks that it is of this build (chart_plugin.h), has it draw the history
// or the calendar's year and writes the picture where it goes.
#include "cli/chart_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "cli/chart_plugin.h"
#include "files/replace_file.h"
#include "report/format.h"

namespace cli {
namespace {

constexpr const char* kPluginName = "orvtamo-report-charts.so";

using VersionFunction = const char* (*)();

// Resolves the kernel's link to the running program, so the plug-in is found whatever the working
// directory or argv[0]. A program at /usr/bin/orvtamo-report gives "/usr/bin"; one directly under
// the root gives "", which still works because the caller appends "/" and the name.
std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    const std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The plug-in's drawing entry `entry`.  The plug-in stays loaded to the end
// of the process: Qt leaves handlers behind that run at exit.  One of
// another version is refused, whatever else is found.
void* LoadRenderer(const char* entryName, std::string& error) {
    const std::string folder = ExecutableFolder();
    std::string failures;
    for (const std::string& candidate :
         {folder + "/" + kPluginName, folder + "/" + ORV_CHART_PLUGIN_DIR + "/" + kPluginName}) {
        // An absent candidate leaves `failures` empty, which lets the final message tell "not
        // found" from "found but not loadable".
        if (::access(candidate.c_str(), F_OK) != 0) continue;
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried, and not in the middle of a drawing.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failures = ::dlerror();
            continue;
        }
        auto version = reinterpret_cast<VersionFunction>(::dlsym(handle, kChartPluginVersionEntry));
        const char* text = version ? version() : nullptr;
        const std::string_view found = text ? text : "";
        // A plug-in without the version entry yields an empty `found`, reported as "none". This
        // must come before the drawing entry is handed out, since a call through it passes C++
        // objects whose layout both sides must share.
        if (found != kChartPluginVersion) {
            error = "the chart drawing plug-in " + candidate + " is of another version (" +
                    (found.empty() ? std::string("none") : std::string(found)) +
                    "; this program is " + kChartPluginVersion + ")";
            return nullptr;
        }
        // A missing entry does not end the search; with two failing candidates the message carries
        // the later one's reason.
        if (void* entry = ::dlsym(handle, entryName)) return entry;
        failures = candidate + " has no " + entryName;
    }
    error = "cannot load the chart drawing plug-in " + std::string(kPluginName) +
            (failures.empty() ? " (not found beside the program or in its library folder)"
                              : ": " + failures);
    return nullptr;
}

}  // namespace

bool IsChartImageName(const std::string& path) {
    const std::string suffix = files::lowerExtension(path);
    return files::namesStandardOutput(path) || suffix == "png" || suffix == "svg";
}

bool WriteChartImage(const report::History& history, const std::string& path, std::string& error) {
    // dlsym gives an untyped pointer, so nothing here checks the signature; the static_asserts in
    // chart_plugin.cpp tie each entry to its type.
    auto render = reinterpret_cast<ChartRenderer>(LoadRenderer(kChartPluginRenderEntry, error));
    if (!render) return false;
    std::vector<std::string> modeNames;
    // Names are collected in the order of `history.modes`, so that name i belongs to mode i.
    for (int32_t mid : history.modes) modeNames.push_back(report::ModeName(mid));
    std::string bytes;
    // Only an svg extension selects SVG, so "-" gives PNG. Output starts after a successful
    // drawing, so a failed one never touches `path`.
    if (!render(history, modeNames, files::lowerExtension(path) == "svg", bytes, error))
        return false;
    return files::writeOutput(path, bytes, &error);
}

bool WriteCalendarImage(const report::CalendarYear& year, const std::string& path,
                        std::string& error) {
    auto render =
        reinterpret_cast<CalendarRenderer>(LoadRenderer(kCalendarPluginRenderEntry, error));
    if (!render) return false;
    std::string bytes;
    if (!render(year, files::lowerExtension(path) == "svg", bytes, error)) return false;
    return files::writeOutput(path, bytes, &error);
}

// Writes no file: the plug-in fills `pictures` directly, with no format to choose.
bool DrawStudyPagePictures(const report::StudyPage& page, report::StudyPagePictures& pictures,
                           std::string& error) {
    auto render =
        reinterpret_cast<PagePicturesRenderer>(LoadRenderer(kPagePicturesRenderEntry, error));
    if (!render) return false;
    return render(page, pictures, error);
}

bool WriteWeekImage(const report::WeekCells& cells, const std::vector<int32_t>& modes,
                    int threshold, const std::string& path, std::string& error) {
    auto render = reinterpret_cast<WeekRenderer>(LoadRenderer(kWeekPluginRenderEntry, error));
    if (!render) return false;
    std::vector<std::string> modeNames;
    // The names must keep the order of `modes`, as the plug-in matches them by position to each
    // cell's modeSeconds.
    for (int32_t mid : modes) modeNames.push_back(report::ModeName(mid));
    std::string bytes;
    if (!render(cells, modeNames, threshold, files::lowerExtension(path) == "svg", bytes, error))
        return false;
    return files::writeOutput(path, bytes, &error);
}

}  // namespace cli
