#!/usr/bin/env python3
"""The build refuses an include across the layers.

    layers_build_refuses.py CMAKE SOURCE_ROOT

A scratch project of two folders, db/ with a header internal to it and
report/ over it, made the way the program's own are and checked by the same
cmake/Layers.cmake and scripts/check-layers: with report/ including db/'s
internal header the build fails and names the include; with the include gone
the same build succeeds.  Exit status 0 when both hold.
"""
import os
import subprocess
import sys
import tempfile

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(layers_scratch LANGUAGES CXX)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_subdirectory(db)
add_subdirectory(report)
include({root}/cmake/Layers.cmake)
orv_enforce_layers(SCRIPT {root}/scripts/check-layers FOLDERS db report)
"""

FILES = {
    "db/CMakeLists.txt": "add_library(orv_db import.cpp)\n"
    "target_include_directories(orv_db PUBLIC ${CMAKE_SOURCE_DIR})\n",
    "db/import.h": "// Internal to db/: the import.\n#pragma once\nint importRows();\n",
    "db/sqliteplus.h": "// The connection.\n#pragma once\nint openFile();\n",
    "db/import.cpp": '#include "db/import.h"\n#include "db/sqliteplus.h"\n'
    "int importRows() { return 1; }\nint openFile() { return importRows(); }\n",
    "report/CMakeLists.txt": "add_library(orv_report report.cpp)\n"
    "target_link_libraries(orv_report PUBLIC orv_db)\n",
}
SNEAKY = '#include "db/import.h"\nint report() { return importRows(); }\n'
SOUND = '#include "db/sqliteplus.h"\nint report() { return openFile(); }\n'


def write(root, name, text):
    os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
    with open(os.path.join(root, name), "w", encoding="utf-8") as f:
        f.write(text)


def build(cmake, source, binary):
    configured = subprocess.run([cmake, "-S", source, "-B", binary], capture_output=True,
                                text=True)
    if configured.returncode != 0:
        return None, configured.stdout + configured.stderr
    built = subprocess.run([cmake, "--build", binary], capture_output=True, text=True)
    return built.returncode, built.stdout + built.stderr


def main(argv):
    cmake, root = argv[1], os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory(prefix="layers-build-") as scratch:
        source, binary = os.path.join(scratch, "src"), os.path.join(scratch, "build")
        write(source, "CMakeLists.txt", PROJECT.format(root=root))
        for name, text in FILES.items():
            write(source, name, text)
        write(source, "report/report.cpp", SNEAKY)
        status, output = build(cmake, source, binary)
        if status is None or status == 0 or \
                "report/report.cpp:1: db/import.h is internal to db/" not in output:
            print("layers_build_refuses: the include of db/'s internal header was not refused "
                  f"by the build (status {status}):\n{output}", file=sys.stderr)
            return 1
        write(source, "report/report.cpp", SOUND)
        status, output = build(cmake, source, binary)
        if status != 0:
            print(f"layers_build_refuses: the sound tree did not build:\n{output}",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
