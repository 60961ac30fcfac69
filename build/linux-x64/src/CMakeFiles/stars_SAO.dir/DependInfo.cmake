
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/catalogue_file_posix.cpp" "src/CMakeFiles/stars_SAO.dir/catalogue_file_posix.cpp.o" "gcc" "src/CMakeFiles/stars_SAO.dir/catalogue_file_posix.cpp.o.d"
  "/work/main/src/stars_SAO.cpp" "src/CMakeFiles/stars_SAO.dir/stars_SAO.cpp.o" "gcc" "src/CMakeFiles/stars_SAO.dir/stars_SAO.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/linux-x64/src/CMakeFiles/sao_decoder.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
