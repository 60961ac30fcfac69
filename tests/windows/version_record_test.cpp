// SPDX-License-Identifier: MIT
// The version records of the DLL and of stars-probe.exe, as Windows' file
// properties and installers read them: GetFileVersionInfo on the built
// stars_SAO.dll and stars-probe.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// The record of `file`, its fixed part checked against the project's
// version and its type; its strings compared with `strings`.
void expect_record(const char *file, DWORD file_type,
                   const std::vector<std::pair<const char *, std::string>> &strings) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    // A failed ASSERT returns from this helper alone, which is why it has to return void; the
    // steps below it need the buffer that this size allocates.
    ASSERT_NE(size, 0u) << file << " has no version record";
    std::vector<char> info(size);
    ASSERT_NE(GetFileVersionInfoA(file, 0, size, info.data()), 0);

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    const DWORD major_minor = (STARS_SAO_VERSION_MAJOR << 16) | STARS_SAO_VERSION_MINOR;
    const DWORD patch_tweak = (STARS_SAO_VERSION_PATCH << 16) | STARS_SAO_VERSION_TWEAK;
    EXPECT_EQ(fixed->dwFileVersionMS, major_minor) << file;
    EXPECT_EQ(fixed->dwFileVersionLS, patch_tweak) << file;
    EXPECT_EQ(fixed->dwProductVersionMS, major_minor) << file;
    EXPECT_EQ(fixed->dwProductVersionLS, patch_tweak) << file;
    EXPECT_EQ(fixed->dwFileType, file_type) << file;

    for (const auto &[name, expected] : strings) {
        // EXPECT lets the loop go on, so one run reports every string that differs.
        EXPECT_EQ(version_string(info, name), expected) << file << ": " << name;
    }
}

TEST(VersionRecord, NamesTheModuleItsVersionAndItsAuthors) {
    expect_record(STARS_SAO_MODULE_PATH, VFT_DLL,
                  {
                      {"FileDescription", "Orvane PlugIn Stars - SAO stars table"},
                      {"FileVersion", STARS_SAO_VERSION},
                      {"ProductVersion", STARS_SAO_VERSION},
                      {"InternalName", "stars_SAO.dll"},
                      {"OriginalFilename", "stars_SAO.dll"},
                      {"ProductName", "stars_SAO"},
                      {"CompanyName", "The stars_SAO authors"},
                      {"LegalCopyright", STARS_SAO_COPYRIGHT},
                  });
}

TEST(VersionRecord, NamesStarsProbeItsVersionAndItsAuthors) {
    expect_record(STARS_SAO_PROBE_PATH, VFT_APP,
                  {
                      {"FileDescription",
                       "stars-probe - installs and checks the SAO star catalogue for stars_SAO"},
                      {"FileVersion", STARS_SAO_VERSION},
                      {"ProductVersion", STARS_SAO_VERSION},
                      {"InternalName", "stars-probe.exe"},
                      {"OriginalFilename", "stars-probe.exe"},
                      {"ProductName", "stars_SAO"},
                      {"CompanyName", "The stars_SAO authors"},
                      {"LegalCopyright", STARS_SAO_COPYRIGHT},
                  });
}

TEST(VersionRecord, CopyrightNamesTheAuthors) {
    const std::string copyright = STARS_SAO_COPYRIGHT;
    // With a start position of 0, rfind can match at index 0 alone, which makes this a test of the
    // prefix.
    EXPECT_EQ(copyright.rfind("Copyright (c) ", 0), 0u) << copyright;
    EXPECT_NE(copyright.find("The stars_SAO authors"), std::string::npos) << copyright;
}

} // namespace
