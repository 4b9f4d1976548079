# Common compile settings and small helpers for the project's libraries, tests and benchmarks.

set(ZOVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
set(ZOVA_STRICT_WARNINGS -Wconversion -Wsign-conversion -Wold-style-cast -Woverloaded-virtual)
if(ZOVA_WERROR)
  list(APPEND ZOVA_WARNINGS -Werror)
endif()

if(ZOVA_TSAN AND (ZOVA_SANITIZE OR ZOVA_FUZZ))
  message(FATAL_ERROR "ZOVA_TSAN cannot be combined with ZOVA_SANITIZE or ZOVA_FUZZ")
endif()

if(ZOVA_FUZZ)
  # Every library is instrumented for the fuzzers; the targets add the fuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ZOVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZOVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# zova_library(NAME SOURCES ... [QT] [DEPS ...])
# A static library of one subsystem. QT switches on moc for it.
function(zova_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${ZOVA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC OFF)
  else()
    # The Qt-free libraries pack bytes for devices and files: every narrowing, sign change and
    # cast there must be written out.
    target_compile_options(${name} PRIVATE ${ZOVA_STRICT_WARNINGS})
  endif()
endfunction()

# zova_test(NAME SOURCES ... [QT] [THREADS] [DEPS ...] [ENV ...] [TIMEOUT s])
# A GoogleTest program registered with CTest. QT tests run on the offscreen platform.
function(zova_test name)
  cmake_parse_arguments(ARG "QT;THREADS" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${ZOVA_WARNINGS})
  # The test data folder (tests/fixtures/fixtures.h), part of the repository.
  target_compile_definitions(${name} PRIVATE
    ZOVA_TEST_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env "ZOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "QT_QPA_PLATFORM=offscreen" ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
  # The Qt-free tests of the device and simulation code form the thread-sanitizer stage
  # (label "threads", built alone by the target zova_thread_tests). A test that runs one of our
  # programs (its environment names a target file) needs the whole Qt build and stays out. A
  # Qt-free test of thread code in another folder joins with THREADS.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT ARG_QT AND (ARG_THREADS OR folder MATCHES "^(device|sim|lighting)(/|$)")
     AND NOT "${ARG_ENV}" MATCHES "TARGET_FILE")
    set_property(TEST ${name} APPEND PROPERTY LABELS threads)
    set_property(GLOBAL APPEND PROPERTY ZOVA_THREAD_TESTS ${name})
  endif()
endfunction()
