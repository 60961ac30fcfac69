# Empty dependencies file for header_layout_test.
# This may be replaced when dependencies are built.
