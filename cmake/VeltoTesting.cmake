# velto_add_test(<target> MODULE <module> LABEL <unit|gui|web|x11> SOURCES ... [LIBS ...]
#                [TIMEOUT seconds] [RESOURCE_LOCK names...])
#
# One GoogleTest executable whose cases become CTest tests named <module>.<Suite>.<Case>.
# Every case runs in a fresh process with HOME and the XDG folders in a private temporary
# folder (the shared test main sees to that).
function(velto_add_test target)
  cmake_parse_arguments(T "" "MODULE;LABEL;TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  if(T_LABEL STREQUAL "unit")
    set(main velto_test_main_core)
  elseif(T_LABEL STREQUAL "web")
    set(main velto_test_main_web)
  else()
    set(main velto_test_main_gui)
  endif()

  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${main} ${T_LIBS})

  # One variable only: gtest_discover_tests splits a list of them into separate properties. The
  # web tests' main turns the engine's sandbox off itself.
  set(env "QT_QPA_PLATFORM=offscreen")
  if(T_LABEL STREQUAL "x11")
    set(env "QT_QPA_PLATFORM=xcb")
  endif()

  set(properties LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${T_MODULE}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES ${properties})
endfunction()
