
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/support/c_locale_scan.cpp" "tests/CMakeFiles/sao_test_support.dir/support/c_locale_scan.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/c_locale_scan.cpp.o.d"
  "/work/main/tests/support/catalogue_writer.cpp" "tests/CMakeFiles/sao_test_support.dir/support/catalogue_writer.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/catalogue_writer.cpp.o.d"
  "/work/main/tests/support/german_locale.cpp" "tests/CMakeFiles/sao_test_support.dir/support/german_locale.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/german_locale.cpp.o.d"
  "/work/main/tests/support/module_host.cpp" "tests/CMakeFiles/sao_test_support.dir/support/module_host.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/module_host.cpp.o.d"
  "/work/main/tests/support/reference_reader.cpp" "tests/CMakeFiles/sao_test_support.dir/support/reference_reader.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/reference_reader.cpp.o.d"
  "/work/main/tests/support/scratch_directory.cpp" "tests/CMakeFiles/sao_test_support.dir/support/scratch_directory.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/scratch_directory.cpp.o.d"
  "/work/main/tests/support/stdout_capture.cpp" "tests/CMakeFiles/sao_test_support.dir/support/stdout_capture.cpp.o" "gcc" "tests/CMakeFiles/sao_test_support.dir/support/stdout_capture.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/linux-x64/googletest/googletest/CMakeFiles/gtest.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
