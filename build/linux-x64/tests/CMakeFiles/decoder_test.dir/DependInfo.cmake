
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/field_scan_test.cpp" "tests/CMakeFiles/decoder_test.dir/field_scan_test.cpp.o" "gcc" "tests/CMakeFiles/decoder_test.dir/field_scan_test.cpp.o.d"
  "/work/main/tests/sao_record_test.cpp" "tests/CMakeFiles/decoder_test.dir/sao_record_test.cpp.o" "gcc" "tests/CMakeFiles/decoder_test.dir/sao_record_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/linux-x64/src/CMakeFiles/sao_decoder.dir/DependInfo.cmake"
  "/work/main/build/linux-x64/tests/CMakeFiles/german_locale_main.dir/DependInfo.cmake"
  "/work/main/build/linux-x64/tests/CMakeFiles/sao_test_support.dir/DependInfo.cmake"
  "/work/main/build/linux-x64/googletest/googletest/CMakeFiles/gtest.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
