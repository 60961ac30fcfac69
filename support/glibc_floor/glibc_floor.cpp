// SPDX-License-Identifier: MIT
// The glibc floor: a program that links it runs wherever the module loads,
// with glibc 2.17 and later (stars-probe, and the tests' program that
// throws through it).  The program is built against a newer glibc, whose
// headers, start files and libraries make it ask for symbol versions that
// older systems lack, and their loader refuses to start a program that asks
// for one.  The C++ runtime and libgcc are linked in (-static-libstdc++
// -static-libgcc, from the library's link options), as are any other
// libraries the program links statically (zlib in stars-probe); what they
// and the program take from glibc is brought down to versions that glibc
// 2.17 has, in three ways.
//
// 1. Calls that every glibc has under an old version as well are bound to
//    that version.  The linker renames every reference to such a function F
//    to __wrap_F (--wrap=F, among the link options in the CMakeLists.txt
//    beside this file), also those in the static C++ runtime and libgcc;
//    __wrap_F below calls F at its old version, bound with .symver:
//      __libc_start_main  (crt1.o's call; GLIBC_2.34 since glibc 2.34)
//      dlopen, dlsym, dlclose, dlerror  (moved from libdl into libc, 2.34)
//      pthread_once, the thread keys, the read-write locks (used by
//        the C++ runtime and the unwinder; moved from libpthread, 2.34)
//      log, pow  (new implementations as GLIBC_2.29; the old ones remain)
//    A versioned symbol is looked up by its version's name in every object
//    the loader has loaded, not only in the library that the linker found it
//    in.  A glibc 2.34 or later finds dlopen@GLIBC_2.2.5 in libc.so.6, which
//    keeps the old versions of what it took in; an older glibc has none in
//    libc.so.6 and finds it in libdl.so.2, where it lived then, and likewise
//    pthread_once in libpthread.so.0.  So the program names libdl.so.2 and
//    libpthread.so.0 among its libraries (--no-as-needed): on a glibc 2.34
//    or later they are empty stubs that cost nothing.
//
// 2. Symbols that glibc 2.17 does not have at all, under any version, are
//    defined here, with hidden visibility: the program's own references and
//    those of the static C++ runtime and libgcc resolve to these definitions
//    when the program is linked, and the program imports nothing for them:
//      stat, lstat, fstat and their 64-bit forms  (GLIBC_2.33; before it,
//        glibc's headers made them calls of __xstat and the like), made the
//        system calls that glibc's own make, as the module does
//        (src/platform/catalogue_file_linux.cpp)
//      __libc_single_threaded  (GLIBC_2.32): 0, "not known to be
//        single-threaded", which makes the C++ runtime take its atomic paths
//        always, the ones it takes in any program that has started a thread
//      _dl_find_object  (GLIBC_2.35, libgcc's unwinder asks it for the
//        unwind tables of the object that holds an address): found through
//        dl_iterate_phdr, as libgcc does itself where glibc has no
//        _dl_find_object
//      getentropy (GLIBC_2.25) and arc4random (GLIBC_2.36), which the C++
//        runtime's std::random_device uses: the getrandom system call
//
// 3. The start-up: glibc 2.34's crt1.o passes no initialisation function to
//    __libc_start_main, which since then runs the program's constructors
//    itself.  The old __libc_start_main runs only what it is given, so the
//    wrapper passes it run_constructors, which runs them as the start files
//    of older glibcs did (_init, then .init_array); a glibc 2.34 or later
//    calls a given initialisation function instead of its own, so the
//    constructors run once on either.
//
// tests/check_glibc_versions.cmake, run on stars-probe and on the tests'
// program as on the module, fails the build's tests when anything imports
// a newer version again.  Not in the sanitizer builds, whose run-time
// libraries come first and are never shipped; there stars-probe links the
// C++ runtime and zlib as usual.

// The definitions of stat and the rest below are the functions of those
// names themselves: without this, the headers of a build with 64-bit
// offsets would rename stat to stat64.
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

// The oldest version of each port (what every glibc of it has), and the
// one of what glibc 2.1 changed on i386.  The ports that came later start
// with every symbol at their first version: AArch64 with glibc 2.17, 32-bit
// ARM with hard float (EABI) with glibc 2.4.
#if defined(__x86_64__)
#define SAO_GLIBC_FLOOR_OLDEST "GLIBC_2.2.5"
#define SAO_GLIBC_FLOOR_2_1 "GLIBC_2.2.5"
#elif defined(__i386__)
#define SAO_GLIBC_FLOOR_OLDEST "GLIBC_2.0"
#define SAO_GLIBC_FLOOR_2_1 "GLIBC_2.1"
#elif defined(__aarch64__)
#define SAO_GLIBC_FLOOR_OLDEST "GLIBC_2.17"
#define SAO_GLIBC_FLOOR_2_1 "GLIBC_2.17"
#elif defined(__arm__)
#define SAO_GLIBC_FLOOR_OLDEST "GLIBC_2.4"
#define SAO_GLIBC_FLOOR_2_1 "GLIBC_2.4"
#else
#error "the glibc floor knows the symbol versions of x86 and ARM Linux only"
#endif

// A reference, from this file, to symbol at version, under the name local.
#define SAO_GLIBC_FLOOR_BIND(local, symbol, version)                                               \
    __asm__(".symver " #local ", " #symbol "@" version)

// What this file defines for the program alone.
#define SAO_GLIBC_FLOOR_LOCAL __attribute__((visibility("hidden")))

// ---- 1. Old versions of functions that every glibc has --------------------

extern "C" {

using main_function = int (*)(int, char **, char **);

int floor_old_libc_start_main(main_function main, int argc, char **argv, main_function init,
                              void (*fini)(), void (*rtld_fini)(), void *stack_end);
SAO_GLIBC_FLOOR_BIND(floor_old_libc_start_main, __libc_start_main, SAO_GLIBC_FLOOR_OLDEST);

void *floor_old_dlopen(const char *file, int mode) noexcept;
void *floor_old_dlsym(void *handle, const char *name) noexcept;
int floor_old_dlclose(void *handle) noexcept;
char *floor_old_dlerror() noexcept;
SAO_GLIBC_FLOOR_BIND(floor_old_dlopen, dlopen, SAO_GLIBC_FLOOR_2_1);
SAO_GLIBC_FLOOR_BIND(floor_old_dlsym, dlsym, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_dlclose, dlclose, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_dlerror, dlerror, SAO_GLIBC_FLOOR_OLDEST);

int floor_old_pthread_once(pthread_once_t *once, void (*routine)());
int floor_old_pthread_key_create(pthread_key_t *key, void (*destructor)(void *)) noexcept;
int floor_old_internal_key_create(pthread_key_t *key, void (*destructor)(void *)) noexcept;
int floor_old_pthread_key_delete(pthread_key_t key) noexcept;
void *floor_old_pthread_getspecific(pthread_key_t key) noexcept;
int floor_old_pthread_setspecific(pthread_key_t key, const void *value) noexcept;
int floor_old_pthread_rwlock_rdlock(pthread_rwlock_t *lock) noexcept;
int floor_old_pthread_rwlock_wrlock(pthread_rwlock_t *lock) noexcept;
int floor_old_pthread_rwlock_unlock(pthread_rwlock_t *lock) noexcept;
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_once, pthread_once, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_key_create, pthread_key_create, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_internal_key_create, __pthread_key_create, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_key_delete, pthread_key_delete, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_getspecific, pthread_getspecific, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_setspecific, pthread_setspecific, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_rwlock_rdlock, pthread_rwlock_rdlock, SAO_GLIBC_FLOOR_2_1);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_rwlock_wrlock, pthread_rwlock_wrlock, SAO_GLIBC_FLOOR_2_1);
SAO_GLIBC_FLOOR_BIND(floor_old_pthread_rwlock_unlock, pthread_rwlock_unlock, SAO_GLIBC_FLOOR_2_1);

double floor_old_log(double x) noexcept;
double floor_old_pow(double x, double y) noexcept;
SAO_GLIBC_FLOOR_BIND(floor_old_log, log, SAO_GLIBC_FLOOR_OLDEST);
SAO_GLIBC_FLOOR_BIND(floor_old_pow, pow, SAO_GLIBC_FLOOR_OLDEST);

// The start files that the linker puts around every program: _init in
// crti.o, the bounds of .init_array from the linker's script.
void _init();
extern void (*const __init_array_start[])(int, char **, char **) SAO_GLIBC_FLOOR_LOCAL;
extern void (*const __init_array_end[])(int, char **, char **) SAO_GLIBC_FLOOR_LOCAL;

} // extern "C"

namespace {

// The program's constructors, as glibc runs them for a program that gives it
// none of its own (and as the start files of older glibcs did).  The
// .preinit_array is the loader's to run, in either.
int run_constructors(int argc, char **argv, char **environment) {
    _init();
    const std::size_t count = static_cast<std::size_t>(__init_array_end - __init_array_start);
    for (std::size_t i = 0; i < count; ++i) {
        __init_array_start[i](argc, argv, environment);
    }
    return 0;
}

} // namespace

extern "C" {

// crt1.o passes init and fini as null; fini stays null, as it was for every
// dynamically linked program: the loader runs the program's destructors.
SAO_GLIBC_FLOOR_LOCAL int __wrap___libc_start_main(main_function main, int argc, char **argv,
                                                   main_function, void (*fini)(),
                                                   void (*rtld_fini)(), void *stack_end) {
    return floor_old_libc_start_main(main, argc, argv, run_constructors, fini, rtld_fini,
                                     stack_end);
}

SAO_GLIBC_FLOOR_LOCAL void *__wrap_dlopen(const char *file, int mode) noexcept {
    return floor_old_dlopen(file, mode);
}
SAO_GLIBC_FLOOR_LOCAL void *__wrap_dlsym(void *handle, const char *name) noexcept {
    return floor_old_dlsym(handle, name);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_dlclose(void *handle) noexcept {
    return floor_old_dlclose(handle);
}
SAO_GLIBC_FLOOR_LOCAL char *__wrap_dlerror() noexcept {
    return floor_old_dlerror();
}

SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_once(pthread_once_t *once, void (*routine)()) {
    return floor_old_pthread_once(once, routine);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_key_create(pthread_key_t *key,
                                                    void (*destructor)(void *)) noexcept {
    return floor_old_pthread_key_create(key, destructor);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap___pthread_key_create(pthread_key_t *key,
                                                      void (*destructor)(void *)) noexcept {
    return floor_old_internal_key_create(key, destructor);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_key_delete(pthread_key_t key) noexcept {
    return floor_old_pthread_key_delete(key);
}
SAO_GLIBC_FLOOR_LOCAL void *__wrap_pthread_getspecific(pthread_key_t key) noexcept {
    return floor_old_pthread_getspecific(key);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_setspecific(pthread_key_t key,
                                                     const void *value) noexcept {
    return floor_old_pthread_setspecific(key, value);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t *lock) noexcept {
    return floor_old_pthread_rwlock_rdlock(lock);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t *lock) noexcept {
    return floor_old_pthread_rwlock_wrlock(lock);
}
SAO_GLIBC_FLOOR_LOCAL int __wrap_pthread_rwlock_unlock(pthread_rwlock_t *lock) noexcept {
    return floor_old_pthread_rwlock_unlock(lock);
}

SAO_GLIBC_FLOOR_LOCAL double __wrap_log(double x) noexcept {
    return floor_old_log(x);
}
SAO_GLIBC_FLOOR_LOCAL double __wrap_pow(double x, double y) noexcept {
    return floor_old_pow(x, y);
}

} // extern "C"

// ---- 2. What glibc 2.17 does not have -------------------------------------

namespace {

// The kernel's stat calls fill the struct stat64 of glibc's headers (on
// x86-64 it is struct stat, the same structure), as glibc's own calls do.
int status_at(const char *path, void *status, int flags) noexcept {
#if defined(SYS_fstatat64)
    return static_cast<int>(::syscall(SYS_fstatat64, AT_FDCWD, path, status, flags));
#else
    return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, status, flags));
#endif
}

int status_of(int descriptor, void *status) noexcept {
#if defined(SYS_fstat64)
    return static_cast<int>(::syscall(SYS_fstat64, descriptor, status));
#else
    return static_cast<int>(::syscall(SYS_fstat, descriptor, status));
#endif
}

} // namespace

extern "C" {

SAO_GLIBC_FLOOR_LOCAL int stat64(const char *__restrict path,
                                 struct stat64 *__restrict status) noexcept {
    return status_at(path, status, 0);
}
SAO_GLIBC_FLOOR_LOCAL int lstat64(const char *__restrict path,
                                  struct stat64 *__restrict status) noexcept {
    return status_at(path, status, AT_SYMLINK_NOFOLLOW);
}
SAO_GLIBC_FLOOR_LOCAL int fstat64(int descriptor, struct stat64 *status) noexcept {
    return status_of(descriptor, status);
}

#if defined(__x86_64__) || defined(__aarch64__)
// On the 64-bit ports struct stat is struct stat64, and the C++ runtime
// calls stat and lstat by these names.  (The 32-bit struct stat of i386 and
// ARM is another layout, and nothing in the program uses it.)
static_assert(sizeof(struct stat) == sizeof(struct stat64), "one layout on 64-bit ports");
SAO_GLIBC_FLOOR_LOCAL int stat(const char *__restrict path,
                               struct stat *__restrict status) noexcept {
    return status_at(path, status, 0);
}
SAO_GLIBC_FLOOR_LOCAL int lstat(const char *__restrict path,
                                struct stat *__restrict status) noexcept {
    return status_at(path, status, AT_SYMLINK_NOFOLLOW);
}
SAO_GLIBC_FLOOR_LOCAL int fstat(int descriptor, struct stat *status) noexcept {
    return status_of(descriptor, status);
}
#endif

SAO_GLIBC_FLOOR_LOCAL char __libc_single_threaded = 0;

} // extern "C"

namespace {

struct object_search {
    ElfW(Addr) address;
    dl_find_object *result;
    bool found;
};

// The object that holds search->address: the extent of its loaded segments,
// its .eh_frame_hdr, and on i386 the base of its data-relative unwind
// entries (its global offset table, DT_PLTGOT, which the loader has
// relocated in place, as libgcc takes it).
int search_object(dl_phdr_info *object, std::size_t, void *data) noexcept {
    auto *search = static_cast<object_search *>(data);
    bool holds = false;
    ElfW(Addr) start = ~static_cast<ElfW(Addr)>(0);
    ElfW(Addr) end = 0;
    const ElfW(Phdr) *unwind_tables = nullptr;
    const ElfW(Phdr) *dynamic = nullptr;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            const ElfW(Addr) first = object->dlpi_addr + segment.p_vaddr;
            const ElfW(Addr) last = first + segment.p_memsz;
            holds = holds || (search->address >= first && search->address < last);
            start = first < start ? first : start;
            end = last > end ? last : end;
        } else if (segment.p_type == PT_GNU_EH_FRAME) {
            unwind_tables = &segment;
        } else if (segment.p_type == PT_DYNAMIC) {
            dynamic = &segment;
        }
    }
    if (!holds) {
        return 0;
    }
    dl_find_object &result = *search->result;
    result = dl_find_object{};
    result.dlfo_map_start = reinterpret_cast<void *>(start);
    result.dlfo_map_end = reinterpret_cast<void *>(end);
    result.dlfo_eh_frame =
        unwind_tables == nullptr
            ? nullptr
            : reinterpret_cast<void *>(object->dlpi_addr + unwind_tables->p_vaddr);
#if DLFO_STRUCT_HAS_EH_DBASE
    if (dynamic != nullptr) {
        for (auto *entry =
                 reinterpret_cast<const ElfW(Dyn) *>(object->dlpi_addr + dynamic->p_vaddr);
             entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_PLTGOT) {
                result.dlfo_eh_dbase = reinterpret_cast<void *>(entry->d_un.d_ptr);
                break;
            }
        }
    }
#else
    static_cast<void>(dynamic);
#endif
    search->found = true;
    return 1;
}

} // namespace

extern "C" {

SAO_GLIBC_FLOOR_LOCAL int _dl_find_object(void *address, dl_find_object *result) noexcept {
    object_search search{reinterpret_cast<ElfW(Addr)>(address), result, false};
    dl_iterate_phdr(search_object, &search);
    return search.found ? 0 : -1;
}

// glibc's getentropy: at most 256 bytes, all of them or an error.
SAO_GLIBC_FLOOR_LOCAL int getentropy(void *buffer, std::size_t length) {
    if (length > 256) {
        errno = EIO;
        return -1;
    }
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (length > 0) {
        const long got = ::syscall(SYS_getrandom, bytes, length, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return 0;
}

// arc4random cannot fail: where the kernel has no getrandom (before Linux
// 3.17), /dev/urandom; where neither gives bytes, the program stops, as
// glibc's does.
SAO_GLIBC_FLOOR_LOCAL uint32_t arc4random() noexcept {
    uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) {
        return value;
    }
    const int descriptor = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ssize_t got;
        do {
            got = ::read(descriptor, &value, sizeof value);
        } while (got < 0 && errno == EINTR);
        ::close(descriptor);
        if (got == static_cast<ssize_t>(sizeof value)) {
            return value;
        }
    }
    ::abort();
}

} // extern "C"
