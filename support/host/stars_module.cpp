// SPDX-License-Identifier: MIT
// What a held module does the same on every system: moving it, releasing
// it, a call with its output.  Loading and unloading, and redirecting
// standard output, are in the POSIX and Windows files.
#include "stars_module.hpp"

#include <utility>

namespace sao_host {

stars_module::stars_module(stars_module &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), read_(std::exchange(other.read_, nullptr)) {}

stars_module &stars_module::operator=(stars_module &&other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        read_ = std::exchange(other.read_, nullptr);
    }
    return *this;
}

stars_module::~stars_module() {
    unload();
}

call_outcome call_capturing_output(const std::function<std::int32_t()> &call) {
    call_outcome outcome{0, {}};
    outcome.output = capture_output([&] { outcome.result = call(); });
    return outcome;
}

} // namespace sao_host
