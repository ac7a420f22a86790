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
