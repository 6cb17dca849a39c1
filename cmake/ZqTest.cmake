# zq_add_test(NAME SOURCES ... LIBS ...)
#   A plain QtTest executable registered once.
# zq_add_db_test(NAME SOURCES ... LIBS ...)
#   A database test registered twice: NAME_sqlite and NAME_pg. The pg entry exits
#   with 77 (shown as skipped) when ZQ_TEST_PG names no server.
set(ZQ_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests)

function(_zq_test_target NAME)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${NAME} ${T_SOURCES})
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZQ_TEST_BIN_DIR}
                                           BUILD_RPATH "${ZQ_APPDIR}")
  target_link_libraries(${NAME} PRIVATE zq_testsupport Qt6::Test ${T_LIBS})
endfunction()

function(zq_add_test NAME)
  _zq_test_target(${NAME} ${ARGN})
  add_test(NAME ${NAME} COMMAND ${NAME})
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZQ_BUILD_APPDIR=${ZQ_APPDIR}"
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

function(zq_add_db_test NAME)
  _zq_test_target(${NAME} ${ARGN})
  foreach(ENGINE sqlite pg)
    add_test(NAME ${NAME}_${ENGINE} COMMAND ${NAME})
    set_tests_properties(${NAME}_${ENGINE} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZQ_TEST_ENGINE=${ENGINE};ZQ_BUILD_APPDIR=${ZQ_APPDIR}"
      SKIP_RETURN_CODE 77 TIMEOUT 600)
  endforeach()
endfunction()
