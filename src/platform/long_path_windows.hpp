// SPDX-License-Identifier: MIT
// The name under which Windows opens a path that is too long for the Win32
// layer's own handling of it: its full form in the \\?\ namespace.  Defined
// in catalogue_file_windows.cpp.
#pragma once

namespace stars_sao {

// For a path whose text or full form (GetFullPathNameW's: the current
// directory joined on, "." and ".." resolved, '/' made '\') is MAX_PATH
// characters or longer, that full form in the \\?\ namespace, which has no
// MAX_PATH limit: \\?\C:\..., or \\?\UNC\server\share\... for a
// \\server\share\... path; in a block for the caller to free with free().
// Null for a path that is opened as it is given: a shorter one, one already
// in the \\?\, \\.\ or \??\ namespace (which no full form applies to), and
// one whose full form cannot be had (CreateFileW then gives its own answer).
wchar_t *long_path_form(const wchar_t *path) noexcept;

} // namespace stars_sao
