/*
 * Runs a call through capture_output and keeps its result beside the captured bytes.
 */
#include "stars_module.hpp"

namespace stars_host {

call_outcome call_capturing_output(const std::function<std::int32_t()> &call) {
    call_outcome outcome{0, {}};
    outcome.output = capture_output([&] { outcome.result = call(); });
    return outcome;
}

} // namespace stars_host
