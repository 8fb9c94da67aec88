# One static library per subsystem folder; its sources are globbed so that
# adding a file needs no edit here.
function(kx_subsystem name)
  cmake_parse_arguments(KX "OWN_HEADERS" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  kx_standalone(${_src})
  add_library(kx_${name} STATIC ${_src})
  target_include_directories(kx_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kx_${name} PUBLIC ${KX_DEPS})
  kx_warnings(kx_${name})
  # The shared headers are Qt Widgets': a library that does not see them
  # (the data layer) parses its own, as does one whose packages change the
  # flags the headers were compiled with (OWN_HEADERS), which GCC would refuse.
  if(KX_PRECOMPILED_HEADERS AND NOT KX_OWN_HEADERS AND (kx_shell IN_LIST KX_DEPS OR Qt6::Widgets IN_LIST KX_DEPS))
    target_precompile_headers(kx_${name} REUSE_FROM kx_libheaders)
    kx_empty_moc_without_pch(kx_${name} ${_src})
  endif()
endfunction()

# Loading a precompiled header costs a compile seconds of CPU (it maps
# hundreds of megabytes); the moc file of a target whose files declare no
# QObject is empty, so it is compiled without one. A Q_OBJECT added later
# without CMake running again still compiles, only more slowly.
function(kx_empty_moc_without_pch target)
  foreach(f ${ARGN})
    file(STRINGS ${f} _qobject REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
    if(_qobject)
      return()
    endif()
  endforeach()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Targets are compiled in units of several files each (CMAKE_UNITY_BUILD):
# Qt's and the standard library's headers, most of each file's compile time,
# are then parsed once a unit rather than once a file. A file is compiled by
# itself (a pattern of its path from the source folder, here) when its
# file-local names clash with a neighbour's ("redefinition of" in a Unity/
# unit), when it holds a main() that must stay out of its library's other
# objects, or when it changes often enough that recompiling its unit would
# cost more than it saves.
set(KX_STANDALONE_SOURCES
  bench/ExportBench.cpp
  bench/ImportBench.cpp
  bench/JetCarryBench.cpp
  bench/OutsideFilesBench.cpp
  src/importers/Tcc.cpp
  src/labels/LabelWindow.cpp
  src/log/KeyPath.cpp
  src/log/LogEntry.cpp
  src/log/LogWindow.cpp
  src/log/TypedJournal.cpp
  src/log/TypingAhead.cpp
  src/printing/QsoLog.cpp
  src/printing/RegionalLog.cpp
  src/printing/SummarySheet.cpp
  src/results/ComparisonWindow.cpp
  src/scoring/Recount.cpp
  src/station/Operators.cpp
  src/tools/ClockOffsetWindow.cpp
  src/tools/MaintenanceWindows.cpp
  src/upgrader/Jet.*
  tests/contest/WizardFinishTest.cpp
  tests/exchange/TransferWindowsTest.cpp
  tests/log/BurstTyping.cpp
  tests/log/RealKeys.*
  tests/log/StationsOnOneList.*
  tests/log/XServerTest.cpp
  tests/printing/RegionalLogTest.cpp
  tests/results/ContestHubTest.cpp
  tests/results/ResultsTableTest.cpp
  tests/shell/EndToEndTest.cpp
  tests/shell/MainCommandsTest.cpp
  tests/shell/StartUpTest.cpp
  tests/station/RefreshWhileTypingTest.cpp
  tests/support/TestMain.cpp
  tests/upgrader/UpgradeTest.cpp
)
function(kx_standalone)
  foreach(f ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${f})
    foreach(p ${KX_STANDALONE_SOURCES})
      if(_rel MATCHES "^${p}$")
        set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

function(kx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# Ships files with the program: they are compiled into `target` and laid into
# a new or incomplete program folder (kx::ShippedFiles). A file named without a
# folder is made in ${KX_SHIP_DIR} by COMMAND (which depends on DEPENDS); a
# path is taken as it stands. Example:
#   kx_ship(kx_log FILES QTHS.GIF COMMAND python3 make.py ${KX_SHIP_DIR} DEPENDS make.py)
set(KX_SHIP_DIR ${CMAKE_BINARY_DIR}/shipped)
function(kx_ship target)
  cmake_parse_arguments(KX "" "" "FILES;COMMAND;DEPENDS" ${ARGN})
  set(_paths)
  foreach(f ${KX_FILES})
    if(IS_ABSOLUTE ${f})
      list(APPEND _paths ${f})
    else()
      list(APPEND _paths ${KX_SHIP_DIR}/${f})
    endif()
  endforeach()
  if(KX_COMMAND)
    file(MAKE_DIRECTORY ${KX_SHIP_DIR})
    add_custom_command(OUTPUT ${_paths} COMMAND ${KX_COMMAND} DEPENDS ${KX_DEPENDS}
      COMMENT "Making the shipped ${KX_FILES}" VERBATIM)
  endif()
  foreach(p ${_paths})
    get_filename_component(n ${p} NAME)
    set_source_files_properties(${p} PROPERTIES QT_RESOURCE_ALIAS ${n})
  endforeach()
  list(GET _paths 0 _first)
  get_filename_component(_first ${_first} NAME)
  string(MAKE_C_IDENTIFIER "kx_shipped_${_first}" _res)
  qt_add_resources(${target} ${_res} PREFIX /kx/shipped BIG_RESOURCES FILES ${_paths})
endfunction()

# The shipped maps are drawn from data/maps/coast.txt by Debian's own Python,
# which sees the python3-pil package whatever other Python the PATH offers.
find_program(KX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KX_SYSTEM_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(KX_SYSTEM_PYTHON ${Python3_EXECUTABLE})
endif()
set(KX_DRAW_MAPS ${KX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/draw-maps.py ${CMAKE_SOURCE_DIR}/data/maps/coast.txt)
set(KX_MAP_SOURCES ${CMAKE_SOURCE_DIR}/scripts/draw-maps.py ${CMAKE_SOURCE_DIR}/data/maps/coast.txt)

# Precompiled headers: Qt's, gtest's and the standard library's headers are
# parsed once a build instead of once a unit: a third of a test unit's
# compile time, a sixth of a library unit's (optimized). Only in a unity build without a compiler
# launcher (a clean machine, CI): a build of one file at a time checks each
# file's own includes, which a forced header would hide, and ccache cannot
# share a compile that uses a precompiled header between build folders (the
# header's compiled form differs from one build to the next).
if(CMAKE_UNITY_BUILD AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT KX_FUZZ_HARNESSES)
  set(_kx_pch_default ON)
else()
  set(_kx_pch_default OFF)
endif()
option(KX_PRECOMPILED_HEADERS "Precompile the headers the libraries and the tests share" ${_kx_pch_default})

# Headers none of ours: a header of the project's own would rebuild every
# unit at each change. A target reuses another's only where its compile flags
# are the same, so the libraries (optimized) and the test programs (-O0) each
# have their own, compiled once in a target of nothing else. QTest stays out:
# a test that drives Qt's key handling itself declares its entry point anew.
set(KX_LIBRARY_HEADERS
  <algorithm> <cmath> <cstdlib> <cstring> <functional> <memory> <optional> <utility> <vector>
  <QApplication> <QByteArray> <QCheckBox> <QCloseEvent> <QComboBox> <QDate> <QDateTime> <QDialog> <QDir>
  <QEvent> <QFile> <QFileInfo> <QFontDatabase> <QGridLayout> <QGroupBox> <QHBoxLayout> <QHash>
  <QHeaderView> <QIcon> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QList> <QListWidget> <QMdiSubWindow>
  <QObject> <QPainter> <QPointer> <QPushButton> <QRadioButton> <QRegularExpression> <QSet> <QSqlRecord>
  <QString> <QStringList> <QStyle> <QTabWidget> <QTableView> <QTime> <QTimer> <QToolBar> <QVBoxLayout>
  <QVariant> <QWidget>)
set(KX_TEST_HEADERS ${KX_LIBRARY_HEADERS}
  <gtest/gtest.h> <QAction> <QCoreApplication> <QElapsedTimer> <QEventLoop> <QMdiArea> <QMenu>
  <QMessageBox> <QMouseEvent> <QProcess> <QRandomGenerator> <QScreen> <QScrollBar> <QSqlDriver> <QTabBar>
  <QTemporaryDir> <QThread> <random> <string>)
if(KX_PRECOMPILED_HEADERS)
  add_library(kx_libheaders OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  set_target_properties(kx_libheaders PROPERTIES AUTOMOC OFF)
  target_link_libraries(kx_libheaders PRIVATE Qt6::Widgets Qt6::Sql)
  kx_warnings(kx_libheaders)
  target_precompile_headers(kx_libheaders PRIVATE ${KX_LIBRARY_HEADERS})
endif()
