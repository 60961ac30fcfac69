file(REMOVE_RECURSE
  "CMakeFiles/german_locale_main.dir/support/german_locale_main.cpp.o"
  "CMakeFiles/german_locale_main.dir/support/german_locale_main.cpp.o.d"
  "libgerman_locale_main.a"
  "libgerman_locale_main.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/german_locale_main.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
