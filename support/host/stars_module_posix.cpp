// SPDX-License-Identifier: MIT
// A held module on Linux: loaded with dlopen, its entry point found with
// dlsym; standard output redirected to a temporary file with dup2.
#include "stars_module.hpp"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sao_host {

namespace {

struct version_search {
    std::uintptr_t address; // the entry point, in the module searched for
    std::string version;
};

// The text of the module's version note among the notes of one PT_NOTE
// segment, each note a header, a name and a text, each padded to the
// segment's alignment; empty where there is none.
std::string version_in_notes(const unsigned char *at, const unsigned char *end,
                             std::size_t alignment) {
    constexpr char owner[] = "stars_SAO";
    constexpr char prefix[] = "stars_SAO ";
    auto padded = [alignment](std::size_t size) {
        return (size + alignment - 1) / alignment * alignment;
    };
    while (static_cast<std::size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, at, sizeof header);
        const unsigned char *name = at + sizeof header;
        const unsigned char *text = name + padded(header.n_namesz);
        if (static_cast<std::size_t>(end - name) < padded(header.n_namesz) ||
            static_cast<std::size_t>(end - text) < header.n_descsz) {
            break;
        }
        if (header.n_type == 1 && header.n_namesz == sizeof owner &&
            std::memcmp(name, owner, sizeof owner) == 0 && header.n_descsz > sizeof prefix &&
            std::memcmp(text, prefix, sizeof prefix - 1) == 0) {
            const char *version = reinterpret_cast<const char *>(text) + sizeof prefix - 1;
            return std::string(version, strnlen(version, header.n_descsz - (sizeof prefix - 1)));
        }
        at = text + padded(header.n_descsz);
    }
    return {};
}

// dl_iterate_phdr's step: the loaded object whose segments hold the entry
// point, and the version note among its notes.
int search_object(dl_phdr_info *object, std::size_t, void *data) noexcept {
    auto *search = static_cast<version_search *>(data);
    bool holds = false;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object->dlpi_phdr[i];
        const std::uintptr_t first = object->dlpi_addr + segment.p_vaddr;
        holds = holds || (segment.p_type == PT_LOAD && search->address >= first &&
                          search->address - first < segment.p_memsz);
    }
    if (!holds) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < object->dlpi_phnum && search->version.empty(); ++i) {
        const ElfW(Phdr) &segment = object->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE) {
            const auto *notes =
                reinterpret_cast<const unsigned char *>(object->dlpi_addr + segment.p_vaddr);
            search->version = version_in_notes(notes, notes + segment.p_memsz,
                                               segment.p_align < 4 ? 4 : segment.p_align);
        }
    }
    return 1;
}

} // namespace

void stars_module::unload() noexcept {
    // Clearing both fields afterwards makes a second unload, such as the destructor's after a
    // failed load, do nothing.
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
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later call; RTLD_LOCAL keeps
    // the module's symbols out of other libraries' lookups.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load the module " + path + ": " + dlerror();
        return false;
    }
    void *symbol = dlsym(handle, "orvane_stars_table_read");
    // Both fields are still null from unload, so closing the local handle is all a failure has to
    // undo.
    if (symbol == nullptr) {
        dlclose(handle);
        error = "the module " + path + " has no entry point orvane_stars_table_read";
        return false;
    }
    handle_ = handle;
    read_ = reinterpret_cast<orvane_stars_table_read_fn>(symbol);
    return true;
}

std::string stars_module::version() const {
    if (read_ == nullptr) {
        return {};
    }
    version_search search{reinterpret_cast<std::uintptr_t>(read_), {}};
    dl_iterate_phdr(search_object, &search);
    return search.version;
}

std::string capture_output(const std::function<void()> &call) {
    // Text buffered before the call belongs to the real standard output, not to the sink.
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
    // Must come before descriptor 1 is restored, or buffered output would miss the sink.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string written;
    // The sink shares its offset with descriptor 1, so it stands at the end of what was written.
    std::rewind(sink);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) {
        written.append(buffer, n);
    }
    std::fclose(sink);
    return written;
}

} // namespace sao_host
