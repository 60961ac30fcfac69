// SPDX-License-Identifier: MIT
// The one line that a failed call prints on the host's standard output.
#pragma once

namespace stars_sao {

// A line in both widths, each with its line end: the bytes, and the wide
// characters for a stream that takes those (a wide-oriented glibc stream,
// a Windows descriptor in a wide mode).
struct message {
    const char *narrow;
    const wchar_t *wide;
};

inline constexpr message open_error{"SAO open Error\n", L"SAO open Error\n"};
inline constexpr message memory_error{"SAO memory Error\n", L"SAO memory Error\n"};
inline constexpr message read_error{"SAO read Error\n", L"SAO read Error\n"};
inline constexpr message format_error{"SAO format Error\n", L"SAO format Error\n"};

// Writes `line` to standard output, after whatever the host had left in
// stdout's buffer, and before returning, so that it is out of the host's
// buffer when the call returns: a host that forks next does not print it
// twice, one that ends without flushing still shows it.
//
// The host's stream is left as the host had it: its bytes are never thrown
// away (those that cannot be written stay in its buffer, in order), its
// error and end-of-file indicators and its orientation are not changed.
// Where standard output takes nothing at once (a non-blocking descriptor
// whose pipe is full), the line stays in the buffer after the host's bytes,
// to go out with the host's next flush, if the buffer has room for it;
// where a write fails for good (a pipe nobody reads, a full disk) the line
// is dropped.  A failed write is not the module's to report and never ends
// the host: on POSIX no SIGPIPE reaches the host, and the thread's signal
// mask, the pending signals and errno are left as the host had them.
void report(const message &line) noexcept;

} // namespace stars_sao
