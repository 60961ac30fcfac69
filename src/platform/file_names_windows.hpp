// SPDX-License-Identifier: MIT
// What the reader makes of a name before it opens it on Windows: whether
// the system takes it for a device, a pipe or a mailslot rather than a
// file, and where a symbolic link in the name's last place leads.  Defined
// in catalogue_file_windows.cpp.
#pragma once

#include <cstddef>

namespace stars_sao {

// Whether `path` names what is not a file on a volume or a share, found
// from the name alone, before any open: a name in the device namespace
// (\\.\..., with either separator), a \\?\ or \??\ name other than a
// drive's (X:\...), a share's (UNC\server\share\...) or a volume's
// (Volume{...}\...), which reach \\?\GLOBALROOT, \\?\pipe\, \\?\NUL and the
// rest of the object namespace; a share that Windows gives to pipes or
// mailslots (\\server\pipe\..., \\server\mailslot\...); and a name that the
// system resolves to a device as its Win32 layer resolves every name
// (GetFullPathNameW's form in \\.\: the reserved names NUL, CON, COM1 and
// the rest, alone or with an extension, where this Windows takes them).
// True also where the full form cannot be had.  `out_of_memory` is set
// when it could not be looked at for want of memory.
bool names_a_device(const wchar_t *path, bool &out_of_memory) noexcept;

// The name that a symbolic link leads to, from its reparse data (`data`,
// `size` bytes, as FSCTL_GET_REPARSE_POINT gives them for
// IO_REPARSE_TAG_SYMLINK) and the full name of the link itself: an
// absolute target in the \\?\ form of its \??\ name, a relative one joined
// to the link's directory.  In a block for the caller to free with free();
// null for data that is not a symbolic link's, or for want of memory
// (`out_of_memory` set).
wchar_t *symbolic_link_target(const wchar_t *link, const void *data, std::size_t size,
                              bool &out_of_memory) noexcept;

} // namespace stars_sao
