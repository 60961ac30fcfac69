// SPDX-License-Identifier: MIT
// The one line that a failed call prints on the host's standard output.
#pragma once

namespace stars_sao {

// A line in both orientations of a stream: the narrow text without its line
// end (puts adds it), the wide text with it.
struct message {
    const char *narrow;
    const wchar_t *wide;
};

inline constexpr message open_error{"SAO open Error", L"SAO open Error\n"};
inline constexpr message memory_error{"SAO memory Error", L"SAO memory Error\n"};
inline constexpr message read_error{"SAO read Error", L"SAO read Error\n"};
inline constexpr message format_error{"SAO format Error", L"SAO format Error\n"};

// Writes `line` to standard output and flushes it before returning, so that
// it is out of the host's buffer when the call returns: a host that forks
// next does not print it twice, one that ends without flushing still shows
// it.  A write that fails (a pipe nobody reads) is not the module's to
// report and never ends the host: on POSIX no SIGPIPE reaches the host, and
// the thread's signal mask, its pending signals and errno are left as the
// host had them.
void report(const message &line) noexcept;

} // namespace stars_sao
