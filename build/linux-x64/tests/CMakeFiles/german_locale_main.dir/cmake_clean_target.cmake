file(REMOVE_RECURSE
  "libgerman_locale_main.a"
)
