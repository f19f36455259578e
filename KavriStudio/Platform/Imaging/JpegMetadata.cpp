// The metadata of a JPEG read from its marker segments (EXIF in APP1, the ICC profile in APP2)
// with the answers the picture module gives for them, so that reading a JPEG needs no module.
// Every offset and count comes from the file: each is checked against the segment before use.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "Platform/Imaging/ImageFileDecoding.hpp"

namespace kavri::imaging::detail {

namespace {

// The EXIF entries the system uses, whichever directory holds them.
enum Fact : int { orientation, make, model, lens, isoSpeed, focalLength, fNumber, exposureTime, kFactCount };

int factOfTag(std::uint32_t tag) {
    switch (tag) {
    case 0x0112: return orientation;
    case 0x010f: return make;
    case 0x0110: return model;
    case 0xa434: return lens;
    case 0x8827: return isoSpeed;
    case 0x920a: return focalLength;
    case 0x829d: return fNumber;
    case 0x829a: return exposureTime;
    default: return -1;
    }
}

constexpr std::uint32_t kExifDirectoryTag = 0x8769, kGpsDirectoryTag = 0x8825, kInteropDirectoryTag = 0xa005,
                        kMakerNoteTag = 0x927c;
// Directories nested deeper than this are left unread (real files nest three).
constexpr int kMaxDepth = 32;

// One entry's value as kept: integers (SHORT, LONG, one BYTE), reals (RATIONAL, SRATIONAL, kept
// in single precision) or text (ASCII up to its first NUL). Entries of other types change nothing.
struct Value {
    enum Kind : int { absent, integer, real, text } kind = absent;
    bool empty = false;     // a count of 0: no value to read
    double number = 0;      // the first value
    std::string characters;
    int entries = 0;        // entries of this tag met, of any type
};

class ExifWalk {
public:
    ExifWalk(std::span<const std::uint8_t> tiff, std::array<Value, kFactCount>& facts) : tiff_(tiff), facts_(facts) {}

    bool run() {
        if (tiff_.size() < 8) return false;
        if (tiff_[0] == 'I' && tiff_[1] == 'I') little_ = true;
        else if (!(tiff_[0] == 'M' && tiff_[1] == 'M')) return false;
        directory(read32(4), 0, false);
        return true;
    }
    bool hasMakerNote() const { return makerNote_; }

private:
    std::uint32_t read16(size_t at) const {
        const std::uint8_t* p = tiff_.data() + at;
        return little_ ? std::uint32_t(p[0] | p[1] << 8) : std::uint32_t(p[0] << 8 | p[1]);
    }
    std::uint32_t read32(size_t at) const {
        return little_ ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    }

    // A GPS directory's own entries name no facts; its links to other directories are followed.
    void directory(std::uint32_t at, int depth, bool gps) {
        if (depth > kMaxDepth || size_t(at) + 2 > tiff_.size()) return;
        std::uint32_t count = read16(at);
        for (std::uint32_t i = 0; i < count; ++i) {
            size_t e = size_t(at) + 2 + size_t(i) * 12;
            // An entry is read only when it ends before the block does.
            if (e + 12 >= tiff_.size()) return;
            entry(e, depth, gps);
        }
    }

    void enter(std::uint32_t offset, int depth) {
        if (offset >= tiff_.size() || !seen_.insert(offset).second) return;
        directory(offset, depth + 1, false);
    }

    void entry(size_t e, int depth, bool gps) {
        std::uint32_t tag = read16(e), type = read16(e + 2), count = read32(e + 4);
        if (tag == kExifDirectoryTag || tag == kInteropDirectoryTag) return enter(read32(e + 8), depth);
        if (tag == kGpsDirectoryTag) {
            // A GPS directory claiming more than its 32 tags is taken as damaged and skipped.
            std::uint32_t offset = read32(e + 8);
            if (offset >= tiff_.size() || !seen_.insert(offset).second) return;
            if (size_t(offset) + 2 <= tiff_.size() && read16(offset) <= 32) directory(offset, depth + 1, true);
            return;
        }
        if (tag == kMakerNoteTag) makerNote_ = true;
        int fact = gps ? -1 : factOfTag(tag);
        if (fact < 0) return;
        ++facts_[size_t(fact)].entries;
        static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        if (type >= std::size(kSizes)) return;
        unsigned long long bytes = (unsigned long long)kSizes[type] * count;
        size_t data = e + 8;
        if (bytes > 4) {
            data = read32(e + 8);
            if (data > tiff_.size() || bytes > tiff_.size() - data) return;
        }
        Value v;
        v.entries = facts_[size_t(fact)].entries;
        v.empty = count == 0;
        switch (type) {
        case 3: v.kind = Value::integer; if (count) v.number = read16(data); break;
        case 4: v.kind = Value::integer; if (count) v.number = read32(data); break;
        case 1:
            if (count != 1) return;
            v.kind = Value::integer;
            v.number = tiff_[data];
            break;
        case 5:
        case 10: {
            v.kind = Value::real;
            if (!count) break;
            std::uint32_t num = read32(data), den = read32(data + 4);
            double q = type == 5 ? double(num) / double(den) : double(std::int32_t(num)) / double(std::int32_t(den));
            v.number = double(float(q));
            break;
        }
        case 2: {
            v.kind = Value::text;
            const char* p = reinterpret_cast<const char*>(tiff_.data() + data);
            v.characters.assign(p, strnlen(p, size_t(bytes)));
            break;
        }
        default: return;
        }
        facts_[size_t(fact)] = std::move(v);
    }

    std::span<const std::uint8_t> tiff_;
    std::array<Value, kFactCount>& facts_;
    bool little_ = false;
    bool makerNote_ = false;
    std::set<std::uint32_t> seen_;
};

std::optional<std::string> textOf(const Value& v) {
    if (v.kind != Value::text) return std::nullopt;
    std::string s = v.characters;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (s.empty()) return std::nullopt;
    return s;
}

// Integers are handed over in single precision, as the module hands over every number.
std::optional<double> numberOf(const Value& v) {
    if (v.kind == Value::absent || v.kind == Value::text || v.empty) return std::nullopt;
    double n = v.kind == Value::integer ? double(float(v.number)) : v.number;
    if (!std::isfinite(n)) return std::nullopt;
    return n;
}

int orientationOf(const Value& v) {
    if (v.kind != Value::integer || v.empty) return 1;
    // LONG values past the range of int wrap as the module's conversion does.
    return std::clamp(int(std::int32_t(std::uint32_t(v.number))), 1, 8);
}

bool startsWith(std::span<const std::uint8_t> data, const char* text, size_t n) {
    return data.size() >= n && std::memcmp(data.data(), text, n) == 0;
}

// Whether an XMP packet names one of the facts (the module would read it from there).
bool xmpNamesAFact(std::span<const std::uint8_t> packet) {
    static const char* const kNames[] = {"orientation", "make", "model", "fnumber", "exposuretime",
                                         "focallength", "isospeed", "photographicsensitivity"};
    std::string lower(packet.begin(), packet.end());
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return lower.find(n) != std::string::npos; });
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// The profile split over APP2 segments "ICC_PROFILE\0" + sequence number + count: every part
// present once, numbered 1...count, all agreeing on the count; otherwise no profile.
std::vector<std::uint8_t> iccProfileOf(std::span<const JpegMarkerSegment> segments) {
    constexpr size_t kHeader = 14;
    int parts = 0;
    std::array<bool, 256> present{};
    std::array<std::span<const std::uint8_t>, 256> part{};
    for (const JpegMarkerSegment& s : segments) {
        if (s.marker != 0xe2 || !startsWith(s.data, "ICC_PROFILE", 12)) continue;
        if (s.data.size() < kHeader) return {};
        int sequence = s.data[12], count = s.data[13];
        if (parts == 0) parts = count;
        else if (parts != count) return {};
        if (sequence <= 0 || sequence > parts || present[size_t(sequence)]) return {};
        present[size_t(sequence)] = true;
        part[size_t(sequence)] = s.data.subspan(kHeader);
    }
    std::vector<std::uint8_t> profile;
    for (int i = 1; i <= parts; ++i) {
        if (!present[size_t(i)]) return {};
        profile.insert(profile.end(), part[size_t(i)].begin(), part[size_t(i)].end());
    }
    return profile;
}

}  // namespace

std::optional<ImageMetadata> jpegSegmentMetadata(std::span<const JpegMarkerSegment> segments) {
    std::array<Value, kFactCount> facts;
    bool makerNote = false;
    for (const JpegMarkerSegment& s : segments) {
        if (s.marker != 0xe1) continue;
        // "Exif\0" and one more byte, then the TIFF block; an XMP packet starts with its namespace.
        if (startsWith(s.data, "Exif", 5) && s.data.size() >= 6) {
            ExifWalk walk(s.data.subspan(6), facts);
            walk.run();
            makerNote = makerNote || walk.hasMakerNote();
        } else if (startsWith(s.data, "http://ns.adobe.com/xap/1.0/", 29) && xmpNamesAFact(s.data)) {
            return std::nullopt;
        }
    }
    // A fact given twice (the module then keeps one or the other) or a number given as text (which
    // it parses) is left to the module, as are files whose XMP or maker notes it reads.
    for (int f = 0; f < kFactCount; ++f) {
        if (facts[size_t(f)].entries > 1) return std::nullopt;
        bool number = f == orientation || f >= isoSpeed;
        if (number && facts[size_t(f)].kind == Value::text) return std::nullopt;
    }
    ImageMetadata m;
    m.make = textOf(facts[make]);
    // The module reads more from the maker notes of some makers' cameras: those files are its own.
    if (makerNote && m.make && equalsIgnoringCase(*m.make, "Canon")) return std::nullopt;
    m.orientation = orientationOf(facts[orientation]);
    m.model = textOf(facts[model]);
    m.lens = textOf(facts[lens]);
    m.isoSpeed = numberOf(facts[isoSpeed]);
    m.focalLength = numberOf(facts[focalLength]);
    m.fNumber = numberOf(facts[fNumber]);
    m.exposureTime = numberOf(facts[exposureTime]);
    m.iccProfile = iccProfileOf(segments);
    return m;
}

}  // namespace kavri::imaging::detail
