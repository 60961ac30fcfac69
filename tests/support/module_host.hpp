// Loads a stars module the way a host does: dlopen by path, dlsym of the
// entry point's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "orvane_stars_table.h"

namespace sao_test {

// The stars_SAO module of this build.
const char *built_module_path();

class loaded_module {
public:
    explicit loaded_module(const std::string &path = built_module_path());
    loaded_module(const loaded_module &) = delete;
    loaded_module &operator=(const loaded_module &) = delete;
    ~loaded_module();

    orvane_stars_table_read_fn read() const { return read_; }

private:
    void *handle_ = nullptr;
    orvane_stars_table_read_fn read_ = nullptr;
};

// The entry point of the module of this build, loaded once for the process.
orvane_stars_table_read_fn stars_table_read();

} // namespace sao_test

namespace sao_test {

struct call_outcome {
    std::int32_t result;
    std::string output; // what the call wrote to standard output
};

// Calls the module of this build as a host does, capturing its output.
// Under valgrind, the header and a returned table must also be wholly
// defined: memcheck reports any byte that is not.
call_outcome call_module(orvane_stars_table *table, const char *directory);

// Runs `call`, which calls the module, capturing what it writes.
call_outcome call_with_captured_output(const std::function<std::int32_t()> &call);

} // namespace sao_test
