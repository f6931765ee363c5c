# velmora_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per group of related cases. CTest runs each case
# in a process of its own, named <name>.<Suite>.<Case> (ctest -R to run one),
# with the offscreen Qt platform so that no test ever needs a display.
include(GoogleTest)

# The template databases the cases copy are shared by the processes of one
# CTest run, in a folder emptied when the run starts (FreshDatabase.cpp).
set(VELMORA_TEST_TEMPLATES ${CMAKE_BINARY_DIR}/test-templates)

function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test)
  # Listed when CTest runs (not at build time), in CTest's environment.
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX ${T_NAME}.
    EXTRA_ARGS --gtest_brief=1
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${T_NAME}_TESTS)
  # gtest_discover_tests cannot pass a list such as ENVIRONMENT through its
  # PROPERTIES: a script included after the list sets the properties.
  set(env "QT_QPA_PLATFORM=offscreen;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_TEST_TEMPLATES=${VELMORA_TEST_TEMPLATES}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${script}
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT \"${env}\"\n"
    "    TIMEOUT 300\n"
    "    LABELS ${T_NAME}\n"
    "    FIXTURES_REQUIRED velmora_test_templates)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
