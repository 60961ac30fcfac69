file(REMOVE_RECURSE
  "CMakeFiles/sao_decoder.dir/field_scan.cpp.o"
  "CMakeFiles/sao_decoder.dir/field_scan.cpp.o.d"
  "CMakeFiles/sao_decoder.dir/sao_record.cpp.o"
  "CMakeFiles/sao_decoder.dir/sao_record.cpp.o.d"
  "libsao_decoder.a"
  "libsao_decoder.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sao_decoder.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
