# Shared build helpers for every folder of the suite.

# OpenCV's headers warn under C++20: take them as system headers. highgui is never linked.
add_library(vorandel_opencv INTERFACE)
target_include_directories(vorandel_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(vorandel_opencv INTERFACE
  opencv_core opencv_imgproc opencv_imgcodecs opencv_videoio opencv_objdetect)
add_library(vorandel::opencv ALIAS vorandel_opencv)

# Adds each subfolder of the current folder that has a CMakeLists.txt.
function(vorandel_add_subfolders)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# Test code itself needs neither optimisation nor debug information by default: compiling it
# with -O0 and no -g halves the build, which dominates `make test` on a small machine. The code
# under test keeps the project's build type. Turn this off to step through a test in a debugger.
option(VORANDEL_QUICK_TEST_BUILD "Compile test sources with -O0 and without debug information" ON)

# A sanitizer build runs several times slower: its ctest time limits, and every wait and time
# limit inside the tests, are this many times the usual ones (make test-sanitize sets it).
set(VORANDEL_TEST_TIME_SCALE 1 CACHE STRING "Factor on every test's time limit")

# vorandel_add_gtest(NAME name SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
# A GoogleTest executable whose tests ctest runs one by one, headless, each with its own
# temporary HOME, XDG folders, APPDATA and ProgramFiles (set up by the test main), and with
# UDP restricted to loopback. GUI gives the test a QApplication on the offscreen platform.
function(vorandel_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VORANDEL_TEST_TIME_SCALE}")
  math(EXPR T_DISCOVERY_TIMEOUT "60 * ${VORANDEL_TEST_TIME_SCALE}")
  add_executable(${T_NAME} ${T_SOURCES})
  if(VORANDEL_QUICK_TEST_BUILD)
    target_compile_options(${T_NAME} PRIVATE -O0 -g0)
  endif()
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE vorandel_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE vorandel_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    VORANDEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORANDEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VORANDEL_OPENCV_DATA_DIR="/usr/share/opencv4")
  # Every ctest name starts with its executable; a parameter shows by its generated name,
  # never as the bytes (and heap addresses) of its value.
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT ${T_DISCOVERY_TIMEOUT}
    PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # One variable only: gtest_discover_tests splits a list of them into separate properties and
  # keeps the first. The test main sets the loopback rule and VORANDEL_TEST itself, and the
  # time scale is compiled into the wait helper (vorandel_test_wait).
endfunction()

# The one folder of the build tree that holds every deliverable (programs, launcher, installer
# and the two training tools), and the list of their file names that the build writes there.
set(VORANDEL_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(VORANDEL_DELIVERABLES_FILE ${CMAKE_BINARY_DIR}/deliverables.txt)

# vorandel_add_program(TARGET target [OUTPUT_NAME name] SOURCES ...)
# A deliverable's executable: built into the program folder under its file name (the target's
# name unless OUTPUT_NAME gives another) and put on the deliverables list.
function(vorandel_add_program)
  cmake_parse_arguments(P "" "TARGET;OUTPUT_NAME" "SOURCES" ${ARGN})
  add_executable(${P_TARGET} ${P_SOURCES})
  if(P_OUTPUT_NAME)
    set_target_properties(${P_TARGET} PROPERTIES OUTPUT_NAME "${P_OUTPUT_NAME}")
  endif()
  set_target_properties(${P_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORANDEL_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY VORANDEL_DELIVERABLES ${P_TARGET})
endfunction()

# Writes the deliverables list, one file name a line, once every folder has been added
# (called at the end of the top-level CMakeLists.txt: a list read earlier would miss the
# folders added later).
function(vorandel_write_deliverables)
  get_property(targets GLOBAL PROPERTY VORANDEL_DELIVERABLES)
  set(content "")
  foreach(target ${targets})
    string(APPEND content "$<TARGET_FILE_NAME:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT ${VORANDEL_DELIVERABLES_FILE} CONTENT "${content}")
endfunction()
