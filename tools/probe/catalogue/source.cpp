// SPDX-License-Identifier: MIT
#include "catalogue/source.hpp"

#include <zlib.h>

#include <vector>

#include "platform/system.hpp"

namespace stars_probe {
namespace {

constexpr std::size_t chunk = std::size_t{1} << 16;

bool has_gzip_magic(const char *bytes, std::size_t size) {
    return size >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string too_large() {
    return "it holds more than " + std::to_string(largest_content >> 20) +
           " MiB, far more than the catalogue";
}

// Inflates gzip members one after the other, as gunzip does.
class gzip_stream {
public:
    gzip_stream() {
        stream_.zalloc = Z_NULL;
        stream_.zfree = Z_NULL;
        stream_.opaque = Z_NULL;
        ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK; // gzip wrapper only
    }
    gzip_stream(const gzip_stream &) = delete;
    gzip_stream &operator=(const gzip_stream &) = delete;
    ~gzip_stream() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }

    // Inflates `size` bytes of input into `out`.
    bool feed(const char *input, std::size_t size, std::string &out, std::string &why) {
        if (!ready_) {
            why = "zlib cannot start";
            return false;
        }
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
        stream_.avail_in = static_cast<uInt>(size);
        unsigned char buffer[chunk];
        do {
            if (member_ended_) {
                if (stream_.avail_in == 0) {
                    break;
                }
                // Another member may follow, as gunzip reads it; anything
                // else after the stream is not gzip data.
                if (static_cast<unsigned char>(stream_.next_in[0]) != 0x1f) {
                    why = "bytes after the end of its gzip stream are not gzip data";
                    return false;
                }
                inflateReset(&stream_);
                member_ended_ = false;
            }
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            int status = inflate(&stream_, Z_NO_FLUSH);
            out.append(reinterpret_cast<const char *>(buffer), sizeof buffer - stream_.avail_out);
            if (out.size() > largest_content) {
                why = too_large();
                return false;
            }
            if (status == Z_STREAM_END) {
                member_ended_ = true;
            } else if (status == Z_BUF_ERROR) {
                break; // nothing more without more input
            } else if (status != Z_OK) {
                why = std::string("its gzip stream is corrupt (") +
                      (stream_.msg != nullptr ? stream_.msg : "zlib error") + ")";
                return false;
            }
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return true;
    }

    // Whether the input seen so far ends where a member ends.
    bool finished() const { return member_ended_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool member_ended_ = false;
};

// Where the bytes read go: into the content as they are, or through a
// gzip stream when the source is gzip data.
class content_sink {
public:
    explicit content_sink(bool gzip_source) : gzip_source_(gzip_source) {}

    bool take(const char *bytes, std::size_t size, source_content &content, std::string &why) {
        if (!gzip_source_) {
            if (content.bytes.size() + size > largest_content) {
                why = too_large();
                return false;
            }
            content.bytes.append(bytes, size);
            return true;
        }
        return gzip_.feed(bytes, size, content.bytes, why);
    }

    // Whether a gzip source's stream came to its end.
    bool whole() const { return !gzip_source_ || gzip_.finished(); }

private:
    bool gzip_source_;
    gzip_stream gzip_;
};

// The first two bytes of `input` at least, which say whether the source is
// gzip data; `at_end` when the source ends within them.
bool read_head(byte_source &input, std::vector<char> &buffer, std::string &head, bool &at_end,
               std::string &why) {
    while (head.size() < 2) {
        std::ptrdiff_t n = input.read(buffer.data(), buffer.size(), why);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            at_end = true;
            break;
        }
        head.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

// The rest of `input` into `sink`, with the progress told before each read.
bool read_rest(byte_source &input, std::vector<char> &buffer, content_sink &sink,
               source_content &content, std::string &why, const read_progress &progress) {
    for (;;) {
        if (progress) {
            progress(content);
        }
        std::string read_error;
        std::ptrdiff_t n = input.read(buffer.data(), buffer.size(), read_error);
        if (n < 0) {
            why = read_error;
            return false;
        }
        if (n == 0) {
            return true;
        }
        content.source_bytes += static_cast<std::uint64_t>(n);
        if (!sink.take(buffer.data(), static_cast<std::size_t>(n), content, why)) {
            return false;
        }
    }
}

// gzip data inside the content: taken off layer by layer until something
// else appears.
bool take_inner_gzip_layers(source_content &content, std::string &why) {
    while (has_gzip_magic(content.bytes.data(), content.bytes.size())) {
        if (content.gzip_layers == deepest_gzip) {
            break; // what it holds then is told as gzip data
        }
        ++content.gzip_layers;
        std::string inner;
        gzip_stream layer;
        if (!layer.feed(content.bytes.data(), content.bytes.size(), inner, why)) {
            why = "inside its gzip data, more gzip data: " + why;
            return false;
        }
        if (!layer.finished()) {
            why = "inside its gzip data, more gzip data whose stream is cut short";
            return false;
        }
        content.bytes = std::move(inner);
    }
    return true;
}

} // namespace

bool read_source(const std::string &source, source_content &content, std::string &why,
                 const read_progress &progress) {
    byte_source input;
    if (!input.open(source, why)) {
        return false;
    }
    content.source_size = input.size();
    std::vector<char> buffer(chunk);
    std::string head;
    bool at_end = false;
    if (!read_head(input, buffer, head, at_end, why)) {
        return false;
    }
    content.source_bytes = head.size();
    const bool gzip_source = has_gzip_magic(head.data(), head.size());
    content.gzip_layers = gzip_source ? 1 : 0;
    content_sink sink(gzip_source);
    if (!sink.take(head.data(), head.size(), content, why)) {
        return false;
    }
    if (!at_end && !read_rest(input, buffer, sink, content, why, progress)) {
        return false;
    }
    if (progress) {
        progress(content);
    }
    if (!sink.whole()) {
        why = "its gzip stream is cut short (the download may be incomplete)";
        return false;
    }
    return take_inner_gzip_layers(content, why);
}

} // namespace stars_probe
