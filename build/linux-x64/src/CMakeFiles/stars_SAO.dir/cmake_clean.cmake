file(REMOVE_RECURSE
  "../stars_SAO.pdb"
  "../stars_SAO.so"
  "CMakeFiles/stars_SAO.dir/catalogue_file_posix.cpp.o"
  "CMakeFiles/stars_SAO.dir/catalogue_file_posix.cpp.o.d"
  "CMakeFiles/stars_SAO.dir/stars_SAO.cpp.o"
  "CMakeFiles/stars_SAO.dir/stars_SAO.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/stars_SAO.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
