# Empty dependencies file for sao_test_support.
# This may be replaced when dependencies are built.
