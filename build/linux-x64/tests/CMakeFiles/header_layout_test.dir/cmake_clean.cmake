file(REMOVE_RECURSE
  "CMakeFiles/header_layout_test.dir/header_layout_c.c.o"
  "CMakeFiles/header_layout_test.dir/header_layout_c.c.o.d"
  "CMakeFiles/header_layout_test.dir/header_layout_test.cpp.o"
  "CMakeFiles/header_layout_test.dir/header_layout_test.cpp.o.d"
  "header_layout_test"
  "header_layout_test.pdb"
  "header_layout_test[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang C CXX)
  include(CMakeFiles/header_layout_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
