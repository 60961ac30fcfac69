
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/module_call_test.cpp" "tests/CMakeFiles/module_test.dir/module_call_test.cpp.o" "gcc" "tests/CMakeFiles/module_test.dir/module_call_test.cpp.o.d"
  "/work/main/tests/module_memory_test.cpp" "tests/CMakeFiles/module_test.dir/module_memory_test.cpp.o" "gcc" "tests/CMakeFiles/module_test.dir/module_memory_test.cpp.o.d"
  "/work/main/tests/module_threads_test.cpp" "tests/CMakeFiles/module_test.dir/module_threads_test.cpp.o" "gcc" "tests/CMakeFiles/module_test.dir/module_threads_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/linux-x64/tests/CMakeFiles/german_locale_main.dir/DependInfo.cmake"
  "/work/main/build/linux-x64/tests/CMakeFiles/sao_test_support.dir/DependInfo.cmake"
  "/work/main/build/linux-x64/googletest/googletest/CMakeFiles/gtest.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
