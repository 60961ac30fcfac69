// SPDX-License-Identifier: MIT
// The DLL's allocations failing, as an exhausted heap makes them fail: the
// malloc that the DLL imports from msvcrt.dll is replaced, in the DLL's own
// import address table, by one that counts the calls and fails the one it
// is told to.  Each allocation of a call failing in turn (the path, its
// conversion into UTF-16, its full form and its \\?\ form, the table, the
// block of records) gives the memory message and leaves the header as the
// host had it; the call that fails nothing gives its own answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "catalogue_writer.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "scratch_directory.hpp"

namespace {

using malloc_function = void *(__cdecl *)(std::size_t);
malloc_function real_malloc = nullptr;
std::size_t calls = 0;
std::size_t failing = 0; // the call that fails, counted from 1; 0 for none

void *__cdecl counting_malloc(std::size_t size) {
    ++calls;
    return calls == failing ? nullptr : real_malloc(size);
}

// The slot in `module`'s import address table through which it calls
// `function` of `library`; null when it imports no such function.
void **import_slot(HMODULE module, const char *library, const char *function) {
    auto *base = reinterpret_cast<unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(reinterpret_cast<const char *>(base + entry->Name), library) != 0) {
            continue;
        }
        auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + entry->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto *named =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(named->Name), function) == 0) {
                return reinterpret_cast<void **>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

// Puts `value` in `slot`, which the loader leaves read-only.
bool replace(void **slot, void *value) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return false;
    }
    *slot = value;
    return VirtualProtect(slot, sizeof *slot, protection, &protection) != 0;
}

class DllAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        read = sao_test::stars_table_read();
        HMODULE module = nullptr;
        ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       reinterpret_cast<LPCSTR>(read), &module));
        slot = import_slot(module, "msvcrt.dll", "malloc");
        ASSERT_NE(slot, nullptr) << "the DLL imports no malloc from msvcrt.dll";
        real_malloc = reinterpret_cast<malloc_function>(*slot);
        ASSERT_TRUE(replace(slot, reinterpret_cast<void *>(counting_malloc)));
    }
    void TearDown() override {
        if (slot != nullptr) {
            replace(slot, reinterpret_cast<void *>(real_malloc));
        }
    }

    // Calls the DLL with the `failing`th allocation failing (none for 0).
    sao_host::call_outcome call(const std::string &directory, std::size_t fail,
                                sao_test::host_header &header) {
        return sao_host::call_capturing_output([&] {
            calls = 0;
            failing = fail;
            std::int32_t result = read(&header.table, directory.c_str());
            failing = 0;
            return result;
        });
    }

    orvane_stars_table_read_fn read = nullptr;
    void **slot = nullptr;
    sao_scratch::scratch_directory scratch;
};

TEST_F(DllAllocations, EachThatFailsGivesTheMemoryMessage) {
    sao_writer::write_catalogue(scratch.catalogue(), sao_writer::synthetic_records(3000, 5));
    struct case_ {
        const char *what;
        std::string directory;
        const char *output; // of the call that fails nothing
    } cases[] = {
        {"a catalogue", scratch.prefix(), ""},
        {"no such file", scratch.prefix() + "missing\\", "SAO open Error\n"},
        {"no such file past MAX_PATH", scratch.prefix() + std::string(300, 'x') + "\\",
         "SAO open Error\n"},
        {"a named pipe", "\\\\.\\pipe\\", "SAO open Error\n"},
    };
    for (const case_ &c : cases) {
        sao_test::host_header whole = sao_test::patterned_header();
        sao_host::call_outcome outcome = call(c.directory, 0, whole);
        const std::size_t allocations = calls;
        ASSERT_EQ(outcome.output, c.output) << c.what;
        if (outcome.output.empty()) {
            std::free(whole.table.stars);
        }
        ASSERT_GE(allocations, 2u) << c.what << ": the path and its UTF-16 form at least";
        for (std::size_t fail = 1; fail <= allocations; ++fail) {
            sao_test::host_header header = sao_test::patterned_header();
            sao_host::call_outcome failed = call(c.directory, fail, header);
            EXPECT_EQ(failed.result, 0) << c.what << ", allocation " << fail;
            EXPECT_EQ(failed.output, "SAO memory Error\n") << c.what << ", allocation " << fail;
            EXPECT_TRUE(sao_test::untouched(header)) << c.what << ", allocation " << fail;
        }
    }
}

} // namespace
