// What a call writes to the process's standard output.
#pragma once

#include <functional>
#include <string>

namespace sao_test {

// Runs `call` with file descriptor 1 sent to a temporary file and returns
// everything written to it, stdio's buffer included.
std::string capture_stdout(const std::function<void()> &call);

} // namespace sao_test
