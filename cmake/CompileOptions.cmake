# One place for the compile options every target shares.
add_library(lanheng_options INTERFACE)
target_compile_options(lanheng_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(lanheng_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS)
if(LANHENG_WERROR)
  target_compile_options(lanheng_options INTERFACE -Werror)
endif()

# gold, from binutils, links the test and tool executables about three times faster than the
# default linker; GCC builds only (the fuzz build's clang keeps its own).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold LANHENG_HAVE_GOLD)
  if(LANHENG_HAVE_GOLD)
    target_link_options(lanheng_options INTERFACE -fuse-ld=gold)
  endif()
endif()
