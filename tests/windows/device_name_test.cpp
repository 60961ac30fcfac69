// SPDX-License-Identifier: MIT
// The names that the reader refuses on Windows from the name alone, before
// any open: the device namespace, the object namespace behind \\?\ and
// \??\, the shares that Windows gives to pipes and mailslots, and the names
// that the system itself resolves to a device; and where a symbolic link's
// reparse data leads.  From the reader's own objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/file_names_windows.hpp"

namespace {

bool refused(const std::wstring &path) {
    bool out_of_memory = false;
    bool device = stars_sao::names_a_device(path.c_str(), out_of_memory);
    EXPECT_FALSE(out_of_memory);
    return device;
}

TEST(DeviceNames, AreRefusedFromTheNameAlone) {
    struct case_ {
        const char *what;
        std::wstring path;
        bool refused;
    };
    const case_ cases[] = {
        {"a drive's path", L"C:\\stars\\SAO", false},
        {"a relative name", L"SAO", false},
        {"a share's path", L"\\\\server\\share\\SAO", false},
        {"a share whose name starts with \"pipe\"", L"\\\\server\\pipes\\SAO", false},
        {"a name that starts with a device's", L"C:\\stars\\NULSAO", false},
        {"\\\\?\\ and a drive's path", L"\\\\?\\C:\\stars\\SAO", false},
        {"\\\\?\\ with forward slashes", L"//?/C:/stars/SAO", false},
        {"\\\\?\\UNC and a share", L"\\\\?\\UNC\\server\\share\\SAO", false},
        {"\\\\?\\ and a volume", L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\stars\\SAO",
         false},
        {"\\??\\ and a drive's path", L"\\??\\C:\\stars\\SAO", false},
        {"the device namespace", L"\\\\.\\C:\\stars\\SAO", true},
        {"a named pipe", L"\\\\.\\pipe\\stars-SAO", true},
        {"a named pipe with forward slashes", L"//./pipe/stars-SAO", true},
        {"a mailslot", L"\\\\.\\mailslot\\stars-SAO", true},
        {"\\\\?\\ and a named pipe", L"\\\\?\\pipe\\stars-SAO", true},
        {"\\\\?\\GLOBALROOT", L"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\stars-SAO", true},
        {"\\\\?\\ and a DOS device", L"\\\\?\\COM1SAO", true},
        {"\\\\?\\ and a drive without its root", L"\\\\?\\C:SAO", true},
        {"\\\\?\\UNC and a pipe share", L"\\\\?\\UNC\\server\\pipe\\stars-SAO", true},
        {"\\??\\ and a named pipe", L"\\??\\pipe\\stars-SAO", true},
        {"\\??\\GLOBALROOT", L"\\??\\GLOBALROOT\\Device\\NamedPipe\\stars-SAO", true},
        {"a server's pipe share", L"\\\\server\\pipe\\stars-SAO", true},
        {"a server's pipe share in capitals", L"\\\\server\\PIPE\\stars-SAO", true},
        {"the local pipe share", L"\\\\localhost\\pipe\\stars-SAO", true},
        {"a server's mailslot share", L"//server/mailslot/stars-SAO", true},
    };
    for (const case_ &c : cases) {
        EXPECT_EQ(refused(c.path), c.refused) << c.what;
    }
}

// The system's own answer: GetFullPathNameW gives a name that its Win32
// layer takes for a device in the device namespace.
bool system_resolves_to_a_device(const std::wstring &path) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length > 4 && length < MAX_PATH && std::wcsncmp(full, L"\\\\.\\", 4) == 0;
}

// The reserved device names, as the reader's path can end in them: the
// directory given ends in "NUL." or "COM1:", and "SAO" follows.  Which of
// them are devices is this Windows's say (Windows 11 takes fewer than
// Windows 10 and Wine): each is refused exactly where the system makes it
// a device.
TEST(DeviceNames, AreRefusedWhereTheSystemResolvesThemToADevice) {
    const std::wstring names[] = {
        L"C:\\stars\\NUL.SAO",
        L"C:\\stars\\nul.SAO",
        L"C:\\stars\\COM1.SAO",
        L"C:\\stars\\AUX .SAO",
        L"CON.SAO",
        L"COM1:SAO",
        L"C:\\stars\\LPT1.SAO",
    };
    int devices = 0;
    for (const std::wstring &name : names) {
        const bool device = system_resolves_to_a_device(name);
        devices += device ? 1 : 0;
        EXPECT_EQ(refused(name), device) << std::string(name.begin(), name.end());
    }
    if (devices == 0) {
        GTEST_SKIP() << "this Windows resolves none of these names to a device";
    }
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: the header, then the
// substitute name and the print name, both `target`.
std::vector<unsigned char> reparse_data(DWORD tag, const std::wstring &target, ULONG flags) {
    const WORD length = static_cast<WORD>(target.size() * sizeof(wchar_t));
    std::vector<unsigned char> data(20 + 2 * std::size_t{length});
    auto put = [&](std::size_t at, const void *value, std::size_t size) {
        std::memcpy(data.data() + at, value, size);
    };
    const WORD data_length = static_cast<WORD>(data.size() - 8);
    const WORD zero = 0;
    put(0, &tag, 4);
    put(4, &data_length, 2);
    put(6, &zero, 2);
    put(8, &zero, 2);    // the substitute name first
    put(10, &length, 2); // its length
    put(12, &length, 2); // the print name after it
    put(14, &length, 2);
    put(16, &flags, 4);
    put(20, target.data(), length);
    put(20 + std::size_t{length}, target.data(), length);
    return data;
}

TEST(SymbolicLinkTarget, IsTheLinksTargetInTheWin32Layer) {
    const std::wstring link = L"C:\\stars\\SAO";
    struct case_ {
        const char *what;
        std::vector<unsigned char> data;
        std::wstring target; // empty: not followed
    };
    const case_ cases[] = {
        {"an absolute target", reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\D:\\sky\\SAO", 0),
         L"\\\\?\\D:\\sky\\SAO"},
        {"a target on a share",
         reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\server\\share\\SAO", 0),
         L"\\\\?\\UNC\\server\\share\\SAO"},
        {"a relative target", reparse_data(IO_REPARSE_TAG_SYMLINK, L"catalogue", 1),
         L"C:\\stars\\catalogue"},
        {"a relative target above the link",
         reparse_data(IO_REPARSE_TAG_SYMLINK, L"..\\sky\\SAO", 1), L"C:\\stars\\..\\sky\\SAO"},
        {"a named pipe", reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\pipe\\stars-SAO", 0),
         L"\\\\?\\pipe\\stars-SAO"},
        {"another part of the object namespace",
         reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\Device\\NamedPipe\\stars-SAO", 0), L""},
        {"a junction's data", reparse_data(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\sky", 0), L""},
    };
    for (const case_ &c : cases) {
        bool out_of_memory = false;
        wchar_t *target = stars_sao::symbolic_link_target(link.c_str(), c.data.data(),
                                                          c.data.size(), out_of_memory);
        EXPECT_FALSE(out_of_memory) << c.what;
        if (c.target.empty()) {
            EXPECT_EQ(target, nullptr) << c.what;
        } else if (target == nullptr) {
            ADD_FAILURE() << c.what << ": not followed";
        } else {
            EXPECT_EQ(std::wstring(target), c.target) << c.what;
        }
        std::free(target);
    }
    // A target that leads to a pipe is then refused by its name.
    EXPECT_TRUE(refused(L"\\\\?\\pipe\\stars-SAO"));
}

TEST(SymbolicLinkTarget, IsNoneForDataCutShort) {
    const std::wstring link = L"C:\\stars\\SAO";
    std::vector<unsigned char> data = reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\D:\\SAO", 0);
    for (std::size_t size : {std::size_t{0}, std::size_t{19}, std::size_t{20}, data.size() / 2}) {
        bool out_of_memory = false;
        wchar_t *target =
            stars_sao::symbolic_link_target(link.c_str(), data.data(), size, out_of_memory);
        EXPECT_EQ(target, nullptr) << size << " bytes";
        std::free(target);
    }
}

} // namespace
