# Empty dependencies file for decoder_test.
# This may be replaced when dependencies are built.
