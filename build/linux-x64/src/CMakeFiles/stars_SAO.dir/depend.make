# Empty dependencies file for stars_SAO.
# This may be replaced when dependencies are built.
