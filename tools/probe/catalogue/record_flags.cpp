// SPDX-License-Identifier: MIT
// The deleted flags of a catalogue file's records, and its tail.

#include "catalogue/record_flags.hpp"

#include <string_view>

#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

// A line feed counts as blank here because scan() goes over raw bytes of the file, not over lines
// already split.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '\x1a';
}

// Column 7 of each record in `block`, which starts at byte `at` of the
// file, and the bytes of the tail.
void scan(std::string_view block, std::uint64_t at, std::size_t stride, record_flags &flags) {
    // The number of records comes from the size of `deleted`, so the vector must have its final
    // size before the first scan. Bytes from `whole` on belong to the tail.
    const std::uint64_t whole = std::uint64_t{flags.deleted.size()} * stride;
    for (std::size_t k = 0; k < block.size(); ++k) {
        std::uint64_t offset = at + k;
        if (offset >= whole) {
            // One byte that is not blank makes this false for good, whatever follows in later
            // blocks, so the caller has to pass it in as true.
            flags.trailing_blank = flags.trailing_blank && is_blank(block[k]);
        } else if (offset % stride == stars_sao::deleted_flag_column && block[k] == 'D') {
            // With a stride of 205, offset 416 lies 6 bytes into the record of index 2, since 2 *
            // 205 is 410.
            flags.deleted[static_cast<std::size_t>(offset / stride)] = true;
        }
    }
}

} // namespace

bool read_record_flags(const std::string &file, std::size_t records, record_flags &flags,
                       std::string &why) {
    byte_source input;
    if (!input.open_regular(file, why)) {
        return false;
    }
    flags.deleted.assign(records, false);
    std::vector<char> buffer(std::size_t{1} << 16);
    std::string head; // until the first record's line end tells the layout
    std::uint64_t at = 0;
    std::size_t stride = 0;
    for (;;) {
        std::ptrdiff_t n = input.read(buffer.data(), buffer.size(), why);
        if (n < 0) {
            return false;
        }
        std::string_view block(buffer.data(), static_cast<std::size_t>(n));
        if (stride == 0) {
            head.append(block);
            // Both bytes where a line end can stand are needed to tell the layouts apart. A read
            // may return fewer, so blocks are gathered until they are there or the file ends.
            if (head.size() < stars_sao::line_end_column + 2 && n != 0) {
                continue;
            }
            std::size_t available = head.size() > stars_sao::line_end_column + 1 ? 2
                                    : head.size() > stars_sao::line_end_column   ? 1
                                                                                 : 0;
            stride = available == 0 ? stars_sao::record_length
                                    : stars_sao::record_stride(stars_sao::recognise_layout(
                                          head.data() + stars_sao::line_end_column, available));
            // A layout without a stride falls back to the plain record length: scan() divides by
            // the stride, and 0 would also keep this branch running.
            stride = stride == 0 ? stars_sao::record_length : stride;
            scan(head, 0, stride, flags);
            // The head already includes this block, so the next one starts right after it.
            at = head.size();
        } else {
            scan(block, at, stride, flags);
            at += block.size();
        }
        // The end is tested after the scan, so that a file too short to show its layout still has
        // its bytes looked at.
        if (n == 0) {
            break;
        }
    }
    const std::uint64_t whole = std::uint64_t{records} * stride;
    // A file with fewer bytes than the records asked for has no tail; the test keeps the unsigned
    // difference from wrapping round.
    flags.trailing_bytes = at > whole ? at - whole : 0;
    return true;
}

} // namespace stars_probe
