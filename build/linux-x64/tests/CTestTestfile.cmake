# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/linux-x64/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build/linux-x64/tests/header_layout_test[1]_include.cmake")
include("/work/main/build/linux-x64/tests/decoder_test[1]_include.cmake")
include("/work/main/build/linux-x64/tests/module_test[1]_include.cmake")
add_test([=[module_binary]=] "/usr/bin/cmake" "-DMODULE=/work/main/build/linux-x64/stars_SAO.so" "-DPOINTER_SIZE=8" "-P" "/work/main/tests/check_module_binary.cmake")
set_tests_properties([=[module_binary]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;43;add_test;/work/main/tests/CMakeLists.txt;0;")
