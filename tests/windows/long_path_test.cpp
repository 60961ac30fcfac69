// SPDX-License-Identifier: MIT
// The name the reader gives CreateFileW for a path too long for the Win32
// layer: the forms that a host running under Wine cannot reach (a share's
// \\server\share path) and the MAX_PATH boundary, from the path alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "platform/long_path_windows.hpp"

namespace {

std::wstring name(wchar_t letter, std::size_t length) {
    return std::wstring(length, letter);
}

TEST(LongPathForm, NamesALongPathByItsFullFormInTheExtendedNamespace) {
    const std::wstring a = name(L'a', 150);
    const std::wstring b = name(L'b', 150);
    const std::wstring d = name(L'd', 150);
    // "C:\" and a name: the path, as given and made full, exactly this long.
    const auto drive_path = [](std::size_t length) { return L"C:\\" + name(L'n', length - 3); };
    // A text of exactly `length` characters, "C:\sssss\.\.\ ... SAO", whose
    // full form is short, and that full form.
    const auto directory = [](std::size_t length) { return name(L's', length % 2 == 0 ? 5 : 6); };
    const auto dotted = [&](std::size_t length) {
        std::wstring path = L"C:\\" + directory(length) + L"\\";
        while (path.size() < length - 3)
            path += L".\\";
        return path + L"SAO";
    };
    const auto made_full = [&](std::size_t length) {
        return L"C:\\" + directory(length) + L"\\SAO";
    };
    // Relative names are made full in C:\, as the rows' full forms say.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(L"C:\\");

    struct case_ {
        const char *what;
        std::wstring path;
        std::wstring form; // empty: opened as it is given
    };
    const case_ cases[] = {
        {"a drive's path", L"C:\\" + a + L"\\" + b + L"\\SAO",
         L"\\\\?\\C:\\" + a + L"\\" + b + L"\\SAO"},
        {"forward slashes, \".\" and \"..\"", L"C:/" + a + L"/./" + b + L"/../" + d + L"/SAO",
         L"\\\\?\\C:\\" + a + L"\\" + d + L"\\SAO"},
        {"a share's path", L"\\\\server\\share\\" + a + L"\\" + b + L"\\SAO",
         L"\\\\?\\UNC\\server\\share\\" + a + L"\\" + b + L"\\SAO"},
        {"a share's path with forward slashes", L"//server/share/" + a + L"/" + b + L"/SAO",
         L"\\\\?\\UNC\\server\\share\\" + a + L"\\" + b + L"\\SAO"},
        {"a long text with a short full form", dotted(2 * MAX_PATH),
         L"\\\\?\\" + made_full(2 * MAX_PATH)},
        {"the longest text the Win32 layer takes", dotted(MAX_PATH - 1), L""},
        {"a text one character longer", dotted(MAX_PATH), L"\\\\?\\" + made_full(MAX_PATH)},
        {"a short path", L"C:\\stars\\SAO", L""},
        {"the longest path the Win32 layer takes", drive_path(MAX_PATH - 1), L""},
        {"one character more", drive_path(MAX_PATH), L"\\\\?\\" + drive_path(MAX_PATH)},
        {"a relative name of the longest full form", name(L'n', MAX_PATH - 4), L""},
        {"a relative name one character longer made full", name(L'n', MAX_PATH - 3),
         L"\\\\?\\" + drive_path(MAX_PATH)},
        {"already in the \\\\?\\ namespace", L"\\\\?\\C:/" + a + L"/../" + b + L"/" + d, L""},
        {"in the \\\\.\\ namespace", L"\\\\.\\C:\\" + a + L"\\" + b + L"\\" + d, L""},
        {"in the \\??\\ namespace", L"\\??\\C:\\" + a + L"\\" + b + L"\\" + d, L""},
    };
    for (const case_ &c : cases) {
        wchar_t *form = stars_sao::long_path_form(c.path.c_str());
        if (c.form.empty()) {
            EXPECT_EQ(form, nullptr) << c.what;
        } else if (form == nullptr) {
            ADD_FAILURE() << c.what << ": opened as it is given";
        } else {
            EXPECT_EQ(std::wstring(form), c.form) << c.what;
        }
        std::free(form);
    }
    std::filesystem::current_path(previous);
}

} // namespace
