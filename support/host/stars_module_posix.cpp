// SPDX-License-Identifier: MIT
// A held module on Linux: loaded with dlopen, its entry point found with
// dlsym; standard output redirected to a temporary file with dup2.
#include "stars_module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace sao_host {

void stars_module::unload() noexcept {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
    handle_ = nullptr;
    read_ = nullptr;
}

bool stars_module::load(const std::string &path, std::string &error) {
    unload();
    // A bare name would be looked up in the library path, not where it is.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load the module " + path + ": " + dlerror();
        return false;
    }
    void *symbol = dlsym(handle, "orvane_stars_table_read");
    if (symbol == nullptr) {
        dlclose(handle);
        error = "the module " + path + " has no entry point orvane_stars_table_read";
        return false;
    }
    handle_ = handle;
    read_ = reinterpret_cast<orvane_stars_table_read_fn>(symbol);
    return true;
}

std::string capture_output(const std::function<void()> &call) {
    std::fflush(stdout);
    std::FILE *sink = std::tmpfile();
    int saved = sink == nullptr ? -1 : dup(STDOUT_FILENO);
    if (saved < 0 || dup2(fileno(sink), STDOUT_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        if (sink != nullptr) {
            std::fclose(sink);
        }
        throw std::runtime_error("cannot redirect standard output to a temporary file");
    }
    call();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string written;
    std::rewind(sink);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) {
        written.append(buffer, n);
    }
    std::fclose(sink);
    return written;
}

} // namespace sao_host
