file(REMOVE_RECURSE
  "CMakeFiles/sao_test_support.dir/support/c_locale_scan.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/c_locale_scan.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/catalogue_writer.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/catalogue_writer.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/german_locale.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/german_locale.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/module_host.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/module_host.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/reference_reader.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/reference_reader.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/scratch_directory.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/scratch_directory.cpp.o.d"
  "CMakeFiles/sao_test_support.dir/support/stdout_capture.cpp.o"
  "CMakeFiles/sao_test_support.dir/support/stdout_capture.cpp.o.d"
  "libsao_test_support.a"
  "libsao_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sao_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
