# Precompiled headers. A cold build (a fresh clone, CI) spends most of its compile time parsing the
# same Qt and standard headers again for every file; each group of targets below parses them once.
# GCC uses a precompiled header only where the Qt module macros match those it was made with (QTest
# includes its Gui and Widgets parts by them), so each group shares one header among targets that
# link the same Qt modules.
option(LANHENG_PRECOMPILE_HEADERS "Precompile the common Qt and standard headers" ON)

if(LANHENG_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # ccache caches a compile that uses a precompiled header only with these settings.
  set(CMAKE_CXX_COMPILER_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(LANHENG_PCH_CORE
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QString> <QStringList>
  <algorithm> <cmath> <functional> <memory> <optional>)
set(LANHENG_PCH_WIDGETS
  ${LANHENG_PCH_CORE}
  <QApplication> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QWidget>)
set(LANHENG_PCH_TESTS
  ${LANHENG_PCH_CORE}
  <QProcess> <QRegularExpression> <QTemporaryDir> <QTest>)

# lanheng_precompile(TARGET SET) gives TARGET the header set LANHENG_PCH_<SET>;
# lanheng_precompile(TARGET REUSE_FROM OTHER) reuses that of OTHER, whose compile options and Qt
# modules must be the same.
function(lanheng_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(NOT LANHENG_PRECOMPILE_HEADERS)
    return()
  endif()
  set(set ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${LANHENG_PCH_${set}})
  endif()
endfunction()
