file(REMOVE_RECURSE
  "libsao_test_support.a"
)
