// SPDX-License-Identifier: MIT
// The DLL's version record, as Windows' file properties and installers read
// it: GetFileVersionInfo on the built stars_SAO.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string version_string(const std::vector<char> &info, const char *name) {
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) {
        return "(none)";
    }
    return static_cast<const char *>(value);
}

TEST(VersionRecord, NamesTheModuleAndItsVersion) {
    const char *dll = STARS_SAO_MODULE_PATH;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
    ASSERT_NE(size, 0u) << dll << " has no version record";
    std::vector<char> info(size);
    ASSERT_NE(GetFileVersionInfoA(dll, 0, size, info.data()), 0);

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    const DWORD major_minor = (STARS_SAO_VERSION_MAJOR << 16) | STARS_SAO_VERSION_MINOR;
    const DWORD patch_tweak = (STARS_SAO_VERSION_PATCH << 16) | STARS_SAO_VERSION_TWEAK;
    EXPECT_EQ(fixed->dwFileVersionMS, major_minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch_tweak);
    EXPECT_EQ(fixed->dwProductVersionMS, major_minor);
    EXPECT_EQ(fixed->dwProductVersionLS, patch_tweak);

    const std::pair<const char *, std::string> strings[] = {
        {"FileDescription", "Orvane PlugIn Stars - SAO stars table"},
        {"FileVersion", STARS_SAO_VERSION},
        {"ProductVersion", STARS_SAO_VERSION},
        {"InternalName", "stars_SAO.dll"},
        {"OriginalFilename", "stars_SAO.dll"},
    };
    for (const auto &[name, expected] : strings) {
        EXPECT_EQ(version_string(info, name), expected) << name;
    }
}

} // namespace
