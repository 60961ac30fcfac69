# Empty dependencies file for german_locale_main.
# This may be replaced when dependencies are built.
