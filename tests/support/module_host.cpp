#include "module_host.hpp"

#include <dlfcn.h>
#include <stdexcept>

namespace sao_test {

const char *built_module_path() {
    return STARS_SAO_MODULE_PATH;
}

loaded_module::loaded_module(const std::string &path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    void *symbol = dlsym(handle_, "orvane_stars_table_read");
    if (symbol == nullptr) {
        dlclose(handle_);
        throw std::runtime_error("no orvane_stars_table_read in " + path);
    }
    read_ = reinterpret_cast<orvane_stars_table_read_fn>(symbol);
}

loaded_module::~loaded_module() {
    dlclose(handle_);
}

orvane_stars_table_read_fn stars_table_read() {
    static const loaded_module module;
    return module.read();
}

} // namespace sao_test

#include "stdout_capture.hpp"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define STARS_SAO_CHECK_DEFINED(address, size) VALGRIND_CHECK_MEM_IS_DEFINED(address, size)
#else
#define STARS_SAO_CHECK_DEFINED(address, size) ((void)(address), (void)(size))
#endif

namespace sao_test {

call_outcome call_with_captured_output(const std::function<std::int32_t()> &call) {
    call_outcome outcome{0, {}};
    outcome.output = capture_stdout([&] { outcome.result = call(); });
    return outcome;
}

call_outcome call_module(orvane_stars_table *table, const char *directory) {
    orvane_stars_table_read_fn read = stars_table_read();
    call_outcome outcome = call_with_captured_output([&] { return read(table, directory); });
    if (table != nullptr) {
        STARS_SAO_CHECK_DEFINED(table, sizeof *table);
        if (outcome.result > 0) {
            STARS_SAO_CHECK_DEFINED(table->stars,
                                    static_cast<std::size_t>(outcome.result) * sizeof(orvane_star));
        }
    }
    return outcome;
}

} // namespace sao_test
