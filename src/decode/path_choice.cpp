// SPDX-License-Identifier: MIT
// The decoder's paths in one list, fastest first (AVX-512, AVX2, SSE2,
// portable on x86; the portable one alone elsewhere), and the choice of the
// first that this processor and its system run.
#include "decode/table_decoders.hpp"
#include "sao_record.hpp"

#if STARS_SAO_X86_PATHS
#include "platform/cpu_features.hpp"
#endif

namespace stars_sao {
namespace {

bool every_processor() noexcept {
    return true;
}

constexpr decoder_path paths[] = {
#if STARS_SAO_X86_PATHS
    {"avx512", decode_table_avx512, avx512_usable},
    {"avx2", decode_table_avx2, avx2_usable},
    {"sse2", decode_table_sse2, every_processor},
#endif
    {"portable", decode_table_portable, every_processor},
};

} // namespace

decoder_path_list decoder_paths() noexcept {
    return {paths, paths + sizeof paths / sizeof paths[0]};
}

table_decoder table_decoder_for_this_processor() noexcept {
    for (const decoder_path &path : paths) {
        if (path.usable()) {
            return path.decode;
        }
    }
    return decode_table_portable; // not reached: the portable path runs everywhere
}

} // namespace stars_sao
