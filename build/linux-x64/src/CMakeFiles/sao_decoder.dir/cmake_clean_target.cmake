file(REMOVE_RECURSE
  "libsao_decoder.a"
)
