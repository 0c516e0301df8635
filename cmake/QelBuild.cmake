# Shared build helpers.

# Installed files must not depend on where the tree was built: source and
# build paths (in __FILE__, debug information and assertion texts) are
# written relative to the tree.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE qel_build_in_source)
if(NOT qel_build_in_source)
  add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
endif()

# Warnings as errors for our own code (the gcc build decides; the clang
# fuzz build only shows them).
function(qel_warnings target)
  if(QEL_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# Environment every test runs with: sanitizer settings that let libfaketime be
# preloaded, and the build tree's locations.
set(QEL_TEST_ENV
  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "QEL_BIN=${CMAKE_BINARY_DIR}/bin"
  "QEL_LIB=${CMAKE_BINARY_DIR}/lib"
  "QEL_SRC=${CMAKE_SOURCE_DIR}"
  "PYTHONDONTWRITEBYTECODE=1")
# Under ThreadSanitizer every report also lands in a file of tsan-reports/,
# so a report from a program whose exit a test expects to be non-zero is
# still seen (scripts/test fails when the folder is not empty). The programs
# end with _exit while their worker threads still stand (by design: a thread
# may be inside the TLS library), so unjoined threads are not reported; and
# tests that send SIGSEGV on purpose get the program's own handling. The
# path is quoted: the options split at blanks.
if(QEL_SANITIZE STREQUAL "thread")
  list(APPEND QEL_TEST_ENV
    "TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:report_thread_leaks=0:handle_segv=0:log_path='${CMAKE_BINARY_DIR}/tsan-reports/tsan'")
endif()

# Tests labelled "location" depend on where the checkout lives: they run
# programs as another user, in private namespaces (every LAUNCHER or
# PRIVATE_RUN test) or as copies. CI runs them again from clones in other
# folders, building only the target location_tests: the programs and
# libraries of the suite (qel_location_target) and the test programs these
# tests name (a gtest program itself, a script test's DEPENDS).
function(qel_location_needs)
  set_property(GLOBAL APPEND PROPERTY QEL_LOCATION_NEEDS ${ARGN})
endfunction()

# qel_location_target(folders...): location_tests, over every program and
# shared library of the folders and what qel_location_needs gathered.
function(qel_location_target)
  set(dirs ${ARGN})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${here})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        list(APPEND targets ${t})
      endif()
    endforeach()
  endwhile()
  get_property(needs GLOBAL PROPERTY QEL_LOCATION_NEEDS)
  add_custom_target(location_tests)
  add_dependencies(location_tests ${targets} ${needs})
endfunction()

# qel_gtest(NAME sources... LIBS libs... [LABELS labels...] [LAUNCHER command...])
# A GoogleTest program whose tests CTest discovers when they run. LAUNCHER
# runs before the program, inside the test environment (e.g. namespaces).
function(qel_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;PROPERTIES;LAUNCHER" ${ARGN})
  if(T_LAUNCHER)
    list(APPEND T_LABELS location)
  endif()
  if("location" IN_LIST T_LABELS)
    qel_location_needs(${name})
  endif()
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  qel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Discovery and every discovered test run through env(1) with the test
  # environment (a list would not survive discovery's PROPERTIES).
  set(_emulator env ${QEL_TEST_ENV} ${T_LAUNCHER})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${_emulator}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ${T_PROPERTIES})
endfunction()

# qel_script_test(NAME script [ARGS ...] [LABELS ...] [RESOURCE_LOCK lock] [TIMEOUT s] [PRIVATE_RUN]
#                 [DEPENDS test programs...] [LAUNCHER command...])
# An end-to-end test: a shell or Python script run against the built programs.
# PRIVATE_RUN runs it in a mount namespace of its own with an empty /run (the
# local kovadi pid file lives there), so no other run on the machine meets it.
function(qel_script_test name script)
  cmake_parse_arguments(T "PRIVATE_RUN" "RESOURCE_LOCK;TIMEOUT" "ARGS;LABELS;DEPENDS;LAUNCHER" ${ARGN})
  if(T_LAUNCHER OR T_PRIVATE_RUN)
    list(APPEND T_LABELS location)
  endif()
  if("location" IN_LIST T_LABELS AND T_DEPENDS)
    qel_location_needs(${T_DEPENDS})
  endif()
  if(script MATCHES "\\.py$")
    set(runner python3)
  else()
    set(runner bash)
  endif()
  set(prefix)
  if(T_PRIVATE_RUN)
    set(prefix unshare -m --propagation private sh -c "mount -t tmpfs tmpfs /run && exec \"$0\" \"$@\"")
  endif()
  add_test(NAME ${name} COMMAND ${prefix} ${T_LAUNCHER} ${runner} ${script} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${QEL_TEST_ENV}" TIMEOUT ${T_TIMEOUT} LABELS "e2e;${T_LABELS}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
endfunction()

# Adds every immediate sub-folder of the current folder that has a build file,
# so parallel work in sibling folders never edits a shared list.
macro(qel_add_subdirs)
  file(GLOB _qel_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qel_children)
  foreach(_qel_child ${_qel_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qel_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qel_child}/CMakeLists.txt)
      add_subdirectory(${_qel_child})
    endif()
  endforeach()
endmacro()
