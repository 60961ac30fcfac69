# Empty dependencies file for sao_decoder.
# This may be replaced when dependencies are built.
