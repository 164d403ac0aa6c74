// The window tests need one QApplication for the whole run, and a home of
// their own: Qt's file dialog keeps its history in the user's configuration
// folder (QtProject.conf), and nothing a window opens here may read or write
// the real one.  ctest gives them Qt's offscreen platform and a runtime
// folder; run by hand, they take the same (a platform named in
// QT_QPA_PLATFORM is kept), so that no display is needed and Qt makes no
// /tmp/runtime-USER.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <QApplication>

#include "support/fixtures.h"

int main(int argc, char** argv) {
    const testsupport::TempDir home;  // outlives the application
    ::setenv("HOME", home.path().c_str(), 1);
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_DATA_HOME", "data"}})
        ::setenv(variable, (home / folder).c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::filesystem::path runtime = home / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
