// The window tests need one QApplication for the whole run, and a home of
// their own: Qt's file dialog keeps its history in the user's configuration
// folder (QtProject.conf), and nothing a window opens here may read or write
// the real one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "support/fixtures.h"

int main(int argc, char** argv) {
    const testsupport::TempDir home;  // outlives the application
    ::setenv("HOME", home.path().c_str(), 1);
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_DATA_HOME", "data"}})
        ::setenv(variable, (home / folder).c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
