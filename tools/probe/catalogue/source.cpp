// SPDX-License-Identifier: MIT
// The source read block by block through its stages: each gzip layer
// inflated as it comes, then the text decoded, then the consumer.

#include "catalogue/source.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "catalogue/check.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// Reads a catalogue from a file or standard input and pushes each block through a chain of stages
// that builds itself as the bytes show their form. A detect stage looks at two bytes and puts
// after itself either a gzip stage, with another detect stage behind it, or the text stage, which
// feeds the consumer. The stages share the record of forms found and a done flag, set when the
// consumer wants no more, which ends the reading without an error. Blocks go in through take, in
// order; one call of end then settles bytes still held back and reports data cut short.
constexpr std::size_t chunk = std::size_t{1} << 16;

// The casts matter where char is signed: there the byte 0x8b would read as -117 and not match.
// Fewer than two bytes count as no gzip data.
bool has_gzip_magic(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// A stage of the reading: takes the bytes of the stage before it, in order,
// and gives its own on to the next.
class stage {
public:
    virtual ~stage() = default;
    // False, with why, fails the whole reading; a consumer that wants no more is not a failure.
    // The view points into a buffer that is filled again later, so a stage copies whatever it must
    // keep past the call.
    virtual bool take(std::string_view bytes, std::string &why) = 0;
    // The end of the bytes: false, with why, when they end too soon.
    virtual bool end(std::string &why) = 0;
};

// What every stage shares: the forms found, the consumer at the end, and
// whether it wants no more.
struct reading {
    // The caller's own object, filled in as forms are found, so what was found before a failure is
    // still there to report.
    source_forms &forms;
    content_consumer &consumer;
    // Set in text_stage::give, and watched by the loops in gzip_stage::take and read_source.
    bool done = false;
};

// Text as its first bytes say it was saved: a UTF-8 byte-order mark is
// dropped, UTF-16 of either byte order decoded to the bytes of its ASCII
// characters.
class text_stage final : public stage {
public:
    explicit text_stage(reading &shared) : shared_(shared) {}

    bool take(std::string_view bytes, std::string &why) override {
        if (!decided_) {
            // A mark can be split between blocks, so up to three bytes are gathered first. With
            // two already held, wanted is 1: a block of 5 bytes gives one to start_ and leaves 4
            // for pass.
            std::size_t wanted = 3 - std::min<std::size_t>(3, start_.size());
            start_.append(bytes.substr(0, wanted));
            bytes.remove_prefix(std::min(wanted, bytes.size()));
            if (start_.size() < 3) {
                return true;
            }
            if (!decide(why)) {
                return false;
            }
        }
        return pass(bytes, why);
    }

    bool end(std::string &why) override {
        // Content shorter than three bytes is decided only here. Empty content comes this way too,
        // so the consumer gets its begin even when no block follows.
        if (!decided_ && !decide(why)) {
            return false;
        }
        if (odd_) {
            why = "it is text saved as UTF-16 whose last character is cut in half";
            return false;
        }
        return true;
    }

private:
    bool decide(std::string &why) {
        decided_ = true;
        std::string_view start = start_;
        using text = source_forms::text;
        text &encoding = shared_.forms.encoding;
        if (start.substr(0, 3) == "\xEF\xBB\xBF") {
            encoding = text::utf8_with_mark;
            start.remove_prefix(3);
        } else if (start.substr(0, 2) == "\xFF\xFE") {
            encoding = text::utf16_little_endian;
            start.remove_prefix(2);
        } else if (start.substr(0, 2) == "\xFE\xFF") {
            encoding = text::utf16_big_endian;
            start.remove_prefix(2);
        }
        // The detect stages have set gzip_layers by now and the encoding is settled just above, so
        // begin sees the final forms. It must come before pass, which may already hand the
        // consumer a block.
        shared_.consumer.begin(shared_.forms);
        // The bytes left after the mark are content. Behind a UTF-16 mark that can be one byte,
        // the first half of a character, which pass holds until its partner comes.
        return pass(start, why);
    }

    bool pass(std::string_view bytes, std::string &why) {
        using text = source_forms::text;
        const text encoding = shared_.forms.encoding;
        if (encoding != text::utf16_little_endian && encoding != text::utf16_big_endian) {
            return give(bytes);
        }
        decoded_.clear();
        for (char byte : bytes) {
            // A character's two bytes can fall in different blocks, so the first half waits in
            // first_, and odd_ stays true between calls. If odd_ is still true at the end, a half
            // is missing.
            if (!odd_) {
                first_ = byte;
                odd_ = true;
                continue;
            }
            odd_ = false;
            // The byte order says which half came first: 41 00 in little-endian and 00 41 in
            // big-endian both give low 0x41 and high 0, the unit 0x0041, "A".
            unsigned char low =
                static_cast<unsigned char>(encoding == text::utf16_little_endian ? first_ : byte);
            unsigned char high =
                static_cast<unsigned char>(encoding == text::utf16_little_endian ? byte : first_);
            unsigned unit = static_cast<unsigned>(high) << 8 | low;
            // The bytes E9 00 in little-endian make 0x00E9, named as U+00E9. What this block
            // decoded before that character is not given on, since the return skips give.
            if (unit >= 0x80) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unit);
                why = std::string("it is text saved as UTF-16 that holds ") + code +
                      ", which is not ASCII: the catalogue is ASCII, so this is not it";
                return false;
            }
            decoded_ += static_cast<char>(unit);
        }
        return give(decoded_);
    }

    bool give(std::string_view bytes) {
        // Once the consumer has refused more, later bytes are dropped and still count as success.
        if (!bytes.empty() && !shared_.done) {
            shared_.done = !shared_.consumer.take(bytes);
        }
        return true;
    }

    reading &shared_;
    bool decided_ = false;
    std::string start_;
    std::string decoded_;
    bool odd_ = false;
    char first_ = 0;
};

class detect_stage;

// Inflates gzip members one after the other, as gunzip does, and zero
// bytes after the last of them, as gunzip takes them.
class gzip_stage final : public stage {
public:
    gzip_stage(reading &shared, unsigned depth, std::unique_ptr<stage> next)
        : shared_(shared), depth_(depth), next_(std::move(next)) {
        // A constructor has no result to return, so a failed start is kept in ready_ for take to
        // report and for the destructor to skip inflateEnd.
        ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK; // gzip wrapper only
    }
    // The stream owns memory that inflateEnd frees; a copy would free it a second time.
    gzip_stage(const gzip_stage &) = delete;
    gzip_stage &operator=(const gzip_stage &) = delete;
    ~gzip_stage() override {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }

    bool take(std::string_view bytes, std::string &why) override {
        if (!ready_) {
            why = "zlib cannot start";
            return false;
        }
        // zlib declares its input pointer without const, but inflate only reads from it.
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        unsigned char buffer[chunk];
        while (!shared_.done) {
            // A member's end is acted on only when more input is there, because it may also be the
            // end of the data. The flag carries the question over to the next block.
            if (member_ended_) {
                if (stream_.avail_in == 0) {
                    break;
                }
                if (!next_member(why)) {
                    return false;
                }
                if (zeros_after_end_) {
                    break;
                }
            }
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            int status = inflate(&stream_, Z_NO_FLUSH);
            std::size_t made = sizeof buffer - stream_.avail_out;
            // The total runs over all members of the layer, so many small members cannot get round
            // the limit. Exactly 512 MiB passes; one byte more is refused.
            given_ += made;
            if (given_ > largest_layer) {
                why = within("it holds more than " + std::to_string(largest_layer >> 20) +
                             " MiB, far more than the catalogue");
                return false;
            }
            // The output goes on before the status is looked at, because the call that meets the
            // end of a member can also have produced its last bytes.
            if (!next_->take(std::string_view(reinterpret_cast<const char *>(buffer), made), why)) {
                return false;
            }
            // With Z_OK and a full output buffer the loop runs again even when the input is used
            // up, as zlib may still hold output. If it holds none, the next call gives
            // Z_BUF_ERROR, which ends the loop without a fault.
            if (status == Z_STREAM_END) {
                member_ended_ = true;
            } else if (status == Z_BUF_ERROR) {
                break; // nothing more without more input
            } else if (status != Z_OK) {
                why = within(std::string("its gzip stream is corrupt (") +
                             (stream_.msg != nullptr ? stream_.msg : "zlib error") + ")");
                return false;
            } else if (stream_.avail_in == 0 && stream_.avail_out != 0) {
                break; // all the input taken, all its output given
            }
        }
        return true;
    }

    bool end(std::string &why) override {
        // Input that stops inside a member is an error, unless the consumer stopped the reading
        // first.
        if (!member_ended_ && !shared_.done) {
            why = depth_ == 0 ? "its gzip stream is cut short (the download may be incomplete)"
                              : "inside its gzip data, more gzip data whose stream is cut short";
            return false;
        }
        return next_->end(why);
    }

private:
    // After a member: another member, or zero bytes to the end.
    bool next_member(std::string &why) {
        // The caller makes sure that at least one byte is left, so front() is valid here.
        std::string_view rest(reinterpret_cast<const char *>(stream_.next_in), stream_.avail_in);
        // Once a zero byte has followed a member, only zeros may come, in later blocks too:
        // zeros_after_end_ keeps a new member from starting after them.
        if (zeros_after_end_ || rest.front() == '\0') {
            if (rest.find_first_not_of('\0') != std::string_view::npos) {
                why = within("bytes after the end of its gzip stream are not gzip data");
                return false;
            }
            zeros_after_end_ = true;
            stream_.avail_in = 0;
            return true;
        }
        // Only the first magic byte is tested, as the second may be in the next block; inflate
        // checks the rest of the header.
        if (static_cast<unsigned char>(rest.front()) != 0x1f) {
            why = within("bytes after the end of its gzip stream are not gzip data");
            return false;
        }
        // The reset keeps zlib's memory and leaves next_in and avail_in alone, so inflating goes
        // on at the new member's first byte.
        inflateReset(&stream_);
        member_ended_ = false;
        return true;
    }

    std::string within(const std::string &why) const {
        return depth_ == 0 ? why : "inside its gzip data, more gzip data: " + why;
    }

    reading &shared_;
    unsigned depth_;
    std::unique_ptr<stage> next_;
    z_stream stream_{};
    bool ready_ = false;
    bool member_ended_ = false;
    bool zeros_after_end_ = false;
    std::uint64_t given_ = 0;
};

// The first two bytes say whether what comes is gzip data: then a gzip
// layer and another look after it, else the text.
class detect_stage final : public stage {
public:
    detect_stage(reading &shared, unsigned depth) : shared_(shared), depth_(depth) {}

    bool take(std::string_view bytes, std::string &why) override {
        if (next_ == nullptr) {
            std::size_t wanted = 2 - std::min<std::size_t>(2, start_.size());
            start_.append(bytes.substr(0, wanted));
            bytes.remove_prefix(std::min(wanted, bytes.size()));
            if (start_.size() < 2) {
                return true;
            }
            if (!choose(why)) {
                return false;
            }
        }
        return bytes.empty() || next_->take(bytes, why);
    }

    bool end(std::string &why) override {
        // With fewer than two bytes in all the choice falls here, and it falls on text.
        if (next_ == nullptr && !choose(why)) {
            return false;
        }
        return next_->end(why);
    }

private:
    bool choose(std::string &why) {
        // Depths 0 to 15 may each take off a layer. At depth 16 gzip data is passed on as text,
        // which bounds the chain for a file that decompresses to itself.
        if (has_gzip_magic(start_) && depth_ < deepest_gzip) {
            shared_.forms.gzip_layers = depth_ + 1;
            next_ = std::make_unique<gzip_stage>(
                shared_, depth_, std::make_unique<detect_stage>(shared_, depth_ + 1));
        } else {
            next_ = std::make_unique<text_stage>(shared_);
        }
        // The bytes held back for the look are part of the content, so the new stage gets them
        // before anything else.
        return start_.empty() || next_->take(start_, why);
    }

    reading &shared_;
    unsigned depth_;
    std::string start_;
    std::unique_ptr<stage> next_;
};

} // namespace

bool read_source(const std::string &source, content_consumer &consumer, source_forms &forms,
                 std::string &why, const read_progress &progress, module_view *raw,
                 bool regular_only) {
    byte_source input;
    if (!(regular_only ? input.open_regular(source, why) : input.open(source, why))) {
        return false;
    }
    reading shared{forms, consumer};
    // The stages keep a reference to shared, so it is declared first and outlives them.
    detect_stage first(shared, 0);
    source_progress so_far{0, input.size()};
    std::vector<char> buffer(chunk);
    while (!shared.done) {
        if (progress) {
            progress(so_far);
        }
        std::ptrdiff_t n = input.read(buffer.data(), buffer.size(), why);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        std::string_view block(buffer.data(), static_cast<std::size_t>(n));
        so_far.source_bytes += block.size();
        // Shown before the stages run, so raw also gets the block in which a stage finds a fault.
        if (raw != nullptr) {
            raw->take(block);
        }
        if (!first.take(block, why)) {
            // Set only when a stage refuses the content; a failure to open or read the source
            // leaves it false.
            forms.content_fault = true;
            return false;
        }
    }
    if (progress) {
        progress(so_far);
    }
    // After an early stop the stages are left in mid-stream, where end could report text cut in
    // half, so it is not called.
    if (!shared.done && !first.end(why)) {
        forms.content_fault = true;
        return false;
    }
    return true;
}

void add_source_findings(const source_forms &forms, check_report &report) {
    // What the content is instead of the catalogue says it all: a tar
    // inside gzip data is not one that install decompresses and installs.
    if (report.count(finding_kind::not_a_catalogue) != 0 ||
        report.count(finding_kind::no_whole_record) != 0) {
        // These kinds must already be in the report to be seen, so this runs after the content has
        // been checked.
        return;
    }
    const next_step_names &names = report.settings.names;
    const std::string install = "stars-probe install " + names.file + " " + names.directory;
    if (forms.gzip_layers != 0) {
        report.add(finding_kind::gzip_compressed, 0,
                   std::string(forms.gzip_layers == 1
                                   ? "gzip-compressed data"
                                   : "gzip data inside gzip data, " +
                                         std::to_string(forms.gzip_layers) + " layers") +
                       " (a .gz download not yet decompressed), which the module refuses; " +
                       install + " decompresses it, and the findings here are of what it holds");
    }
    using text = source_forms::text;
    // This is independent of the gzip finding above: a compressed UTF-16 file gets both.
    switch (forms.encoding) {
    case text::as_is: break;
    case text::utf8_with_mark:
        report.add(finding_kind::byte_order_mark, 0,
                   "the file starts with a UTF-8 byte-order mark (the 3 bytes EF BB BF), which "
                   "some editors write: the module takes it for part of the first record and "
                   "refuses the file; stars-probe install drops it");
        break;
    case text::utf16_little_endian:
    case text::utf16_big_endian:
        report.add(finding_kind::utf16_text, 0,
                   std::string("text saved as UTF-16 (") +
                       (forms.encoding == text::utf16_little_endian ? "little" : "big") +
                       "-endian, with its byte-order mark), as Windows editors save "
                       "\"Unicode\": the module refuses it; the catalogue is ASCII, and " +
                       install + " decodes it");
        break;
    }
}

} // namespace stars_probe
