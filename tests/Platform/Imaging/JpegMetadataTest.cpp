/*
 * Checks that camera facts and colour profiles in JPEG marker segments are read alike with and
 * without the picture module. A small TIFF writer and segment helpers build EXIF, ICC and XMP
 * segments, and the fixture puts them in front of the remainder of one small JPEG, so the files
 * differ only in their segments. One test compares metadata and pixels from both readers over a
 * table of regular and odd files. Another reads in a child process to learn whether the module was
 * loaded there. The last hands malformed blocks straight to the segment parser and compares with
 * fixed values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImageFileDecoding.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"
#include "support/TestChildProcess.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An EXIF block laid out as TIFF, built directory by directory: directories follow the header in
// the order made, each entry's long value after all of them.
class Tiff {
public:
    // IFD0 exists from the start, so index 0 can be used before directory() is called, and the
    // first call returns 1.
    explicit Tiff(bool little) : little_(little) { directories_.emplace_back(); }

    // A new directory is not reachable by itself: bytes() writes 0 as the next-directory offset
    // everywhere, so a link or raw entry has to point at it.
    int directory() {
        directories_.emplace_back();
        return int(directories_.size()) - 1;
    }
    // value: the bytes in file order (u16, u32, rational, ascii help).
    void add(int ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
        // The count is written as given and not checked against the value. The value must already
        // be in this block's byte order, so numbers come from u16, u32 or rational of the same
        // Tiff.
        directories_[size_t(ifd)].push_back({tag, type, count, std::move(value), -1, std::nullopt});
    }
    // A LONG entry pointing at another directory.
    void link(int ifd, std::uint16_t tag, int target) { directories_[size_t(ifd)].push_back({tag, 4, 1, {}, target, std::nullopt}); }
    // An entry whose offset field is given as it stands (offsets past the end, huge counts).
    void raw(int ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
        directories_[size_t(ifd)].push_back({tag, type, count, {}, -1, field});
    }

    // These three depend on little_, so they cannot be static as ascii is. Only the low 16 bits of
    // v are kept here: 6 becomes 06 00 in little endian and 00 06 in big endian.
    Bytes u16(std::uint32_t v) const { Bytes b; put16(b, v); return b; }
    Bytes u32(std::uint32_t v) const { Bytes b; put32(b, v); return b; }
    Bytes rational(std::uint32_t n, std::uint32_t d) const { Bytes b; put32(b, n); put32(b, d); return b; }
    // The closing NUL is part of the value and has to be counted by the caller: "Kavri" goes with
    // a count of 6.
    static Bytes ascii(const std::string& s) { Bytes b(s.begin(), s.end()); b.push_back(0); return b; }

    Bytes bytes() const {
        // A first pass finds where each directory starts, because a link may point forward to one
        // not yet written. A directory takes 2 bytes of count, 12 per entry and 4 for the next
        // offset, so after an IFD0 with four entries the next one starts at 8 + 2 + 48 + 4 = 62.
        // After the loop, pos is where the long values begin.
        std::vector<std::uint32_t> at;
        std::uint32_t pos = 8;
        for (const auto& d : directories_) {
            at.push_back(pos);
            pos += 2 + 12 * std::uint32_t(d.size()) + 4;
        }
        Bytes out = little_ ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
        put16(out, 42);
        put32(out, 8);
        Bytes data;
        for (const auto& d : directories_) {
            put16(out, std::uint32_t(d.size()));
            for (const Entry& e : d) {
                put16(out, e.tag);
                put16(out, e.type);
                put32(out, e.count);
                // A raw field wins over a target, and a target over a value. The raw field must be
                // asked first, as such an entry also has an empty value that would otherwise be
                // written as four zeros.
                if (e.field) put32(out, *e.field);
                else if (e.target >= 0) put32(out, at[size_t(e.target)]);
                else if (e.value.size() <= 4) {
                    // TIFF keeps a value of up to four bytes in the offset field itself, aligned
                    // to its start in both byte orders: a big-endian SHORT of 6 is written as 00
                    // 06 00 00.
                    Bytes v = e.value;
                    v.resize(4, 0);
                    out.insert(out.end(), v.begin(), v.end());
                } else {
                    // Long values are collected apart and appended after the last directory, so
                    // the offset is pos plus what was collected before. With "Kavri" and its NUL
                    // first at pos, the next value starts at pos + 6.
                    put32(out, pos + std::uint32_t(data.size()));
                    data.insert(data.end(), e.value.begin(), e.value.end());
                }
            }
            put32(out, 0);
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

private:
    // target is -1 for an entry that points at no directory, and field is set only by raw().
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        Bytes value;
        int target;
        std::optional<std::uint32_t> field;
    };
    void put16(Bytes& b, std::uint32_t v) const {
        if (little_) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        else b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    }
    // put16 settles the order inside each half, so only the order of the halves is chosen here:
    // 0x01020304 becomes 04 03 02 01 or 01 02 03 04.
    void put32(Bytes& b, std::uint32_t v) const {
        if (little_) { put16(b, v & 0xffff); put16(b, v >> 16); }
        else { put16(b, v >> 16); put16(b, v & 0xffff); }
    }

    bool little_;
    std::vector<std::vector<Entry>> directories_;
};

// Signature and body together must stay within 65533 bytes, since the length field has 16 bits and
// counts itself too.
Bytes segment(std::uint8_t marker, const std::string& signature, const Bytes& body) {
    Bytes s = {0xff, marker, 0, 0};
    s.insert(s.end(), signature.begin(), signature.end());
    s.insert(s.end(), body.begin(), body.end());
    // The JPEG length covers its own two bytes but not the two marker bytes: a 6-byte signature
    // and a 10-byte body make 20 bytes in all and a length of 18. It is big endian whatever the
    // TIFF block inside uses.
    size_t length = s.size() - 2;
    s[2] = std::uint8_t(length >> 8);
    s[3] = std::uint8_t(length);
    return s;
}
// The explicit size keeps the NULs, which are part of the signature; a string made from the
// literal alone would end at the first one. The ICC and XMP helpers do the same.
Bytes exifSegment(const Bytes& tiff) { return segment(0xe1, std::string("Exif\0\0", 6), tiff); }
// The two bytes after the signature are the part's number, counted from 1 in a regular file, and
// the number of parts. Neither is checked, so that cases can give contradicting ones.
Bytes iccSegment(int sequence, int count, const Bytes& part) {
    return segment(0xe2, std::string("ICC_PROFILE\0", 12) + char(sequence) + char(count), part);
}
Bytes xmpSegment(const std::string& packet) {
    return segment(0xe1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), Bytes(packet.begin(), packet.end()));
}

// Gives each test a directory of its own, and body_, the JPEG data that write() puts behind the
// segments of a case.
class JpegMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // processes from sharing files.
        dir_ = fs::temp_directory_path() / ("kavri-jpegmeta-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // A small picture whose own marker segments are dropped, so that each case sets them all.
        ImageWriteOptions jpeg;
        jpeg.format = ImageFileFormat::jpeg;
        jpeg.embedsColorProfile = false;
        writeImage(makeImage(40, 24, [](int x, int y) { return Color{x / 40.0f, y / 24.0f, 0.3f, 1}; }), context_, path("base.jpg"), jpeg);
        std::ifstream in(path("base.jpg"), std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The walk starts behind the two bytes of the start-of-image marker.
        size_t at = 2;
        // Steps over the leading APP0 to APP15 and comment segments and stops at the first other
        // marker, which the decoder needs. The stored length includes itself, so only the marker's
        // two bytes are added: a segment at 2 with length 16 leads to 2 + 2 + 16 = 20.
        while (at + 4 <= file.size() && file[at] == 0xff && ((file[at + 1] >= 0xe0 && file[at + 1] <= 0xef) || file[at + 1] == 0xfe))
            at += 2 + (size_t(file[at + 2]) << 8 | file[at + 3]);
        // The start-of-image marker is left out here, because write() puts it before the segments.
        body_.assign(file.begin() + long(at), file.end());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string write(const std::string& name, const std::vector<Bytes>& segments) const {
        Bytes file = {0xff, 0xd8};
        for (const Bytes& s : segments) file.insert(file.end(), s.begin(), s.end());
        file.insert(file.end(), body_.begin(), body_.end());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return path(name);
    }

    fs::path dir_;
    ImageContext context_;
    Bytes body_;
};

// Floating-point facts are compared exactly too: both readers have to do the same arithmetic, not
// merely come close.
void expectSameMetadata(const ImageMetadata& ours, const ImageMetadata& module) {
    EXPECT_EQ(ours.pixelWidth, module.pixelWidth);
    EXPECT_EQ(ours.pixelHeight, module.pixelHeight);
    EXPECT_EQ(ours.orientation, module.orientation);
    EXPECT_EQ(ours.make, module.make);
    EXPECT_EQ(ours.model, module.model);
    EXPECT_EQ(ours.lens, module.lens);
    EXPECT_EQ(ours.isoSpeed, module.isoSpeed);
    EXPECT_EQ(ours.focalLength, module.focalLength);
    EXPECT_EQ(ours.fNumber, module.fNumber);
    EXPECT_EQ(ours.exposureTime, module.exposureTime);
    EXPECT_EQ(ours.iccProfile, module.iccProfile);
    EXPECT_EQ(ours.isRaw, module.isRaw);
}

struct Case {
    std::string name;
    std::vector<Bytes> segments;
};

// Camera facts in IFD0 and the EXIF directory, in either byte order.
Tiff cameraTiff(bool little, int orientation) {
    // IFD0 is directory 0 and the EXIF directory becomes 1. Every number goes through t, so the
    // same calls give the same facts in both byte orders.
    Tiff t(little);
    int exif = t.directory();
    t.add(0, 0x010f, 2, 6, Tiff::ascii("Kavri"));
    // The two blanks at the end are deliberate data: both readers must treat trailing blanks
    // alike.
    t.add(0, 0x0110, 2, 12, Tiff::ascii("Studio X1  "));
    t.add(0, 0x0112, 3, 1, t.u16(std::uint32_t(orientation)));
    t.link(0, 0x8769, exif);
    t.add(exif, 0x829a, 5, 1, t.rational(1, 250));
    t.add(exif, 0x829d, 5, 1, t.rational(28, 10));
    t.add(exif, 0x8827, 3, 1, t.u16(400));
    t.add(exif, 0x920a, 5, 1, t.rational(355, 10));
    t.add(exif, 0xa434, 2, 19, Tiff::ascii("Kavri 35mm F1.4 DG"));
    return t;
}

// The cases carry no expected results, since the test takes those from the module. A new case
// therefore needs only a name and its segments.
std::vector<Case> metadataCases() {
    std::vector<Case> cases;
    Bytes p3 = iccProfileData(ColorSpace::displayP3);
    // Cuts the profile into parts of 100 bytes, 200 bytes and the rest, so it must be longer than
    // 300 bytes. The unequal sizes make a wrong order or a missing part show in the joined bytes.
    Bytes a(p3.begin(), p3.begin() + 100), b(p3.begin() + 100, p3.begin() + 300), c(p3.begin() + 300, p3.end());
    for (int o = 1; o <= 8; ++o) {
        cases.push_back({"orientation " + std::to_string(o) + ", little endian", {exifSegment(cameraTiff(true, o).bytes())}});
        cases.push_back({"orientation " + std::to_string(o) + ", big endian", {exifSegment(cameraTiff(false, o).bytes())}});
    }
    cases.push_back({"no metadata", {}});
    cases.push_back({"ICC profile, no EXIF", {iccSegment(1, 1, p3)}});
    cases.push_back({"ICC profile with EXIF", {exifSegment(cameraTiff(false, 6).bytes()), iccSegment(1, 1, p3)}});
    // The numbers in the headers, not the order in the file, say how the parts join: the file
    // holds b, a, c and the profile is a, b, c.
    cases.push_back({"ICC profile in three segments out of order", {iccSegment(2, 3, b), iccSegment(1, 3, a), iccSegment(3, 3, c)}});
    cases.push_back({"ICC part missing", {iccSegment(1, 3, a), iccSegment(3, 3, c)}});
    cases.push_back({"ICC part twice", {iccSegment(1, 2, a), iccSegment(1, 2, a), iccSegment(2, 2, b)}});
    cases.push_back({"ICC counts disagree", {iccSegment(1, 2, a), iccSegment(2, 3, b)}});
    cases.push_back({"ICC sequence 0", {iccSegment(0, 1, a)}});
    cases.push_back({"ICC empty part beside a full one", {iccSegment(1, 2, {}), iccSegment(2, 2, p3)}});
    cases.push_back({"ICC only empty parts", {iccSegment(1, 1, {})}});
    {
        Tiff t(true);
        t.add(0, 0x0112, 3, 1, t.u16(0));
        t.add(0, 0x829a, 5, 1, t.rational(1, 0));
        t.add(0, 0x829d, 5, 1, t.rational(0, 0));
        t.add(0, 0x8827, 4, 1, t.u32(3200));
        // Type 10 is the signed rational. The cast keeps the two's complement bits of -50, so the
        // entry reads as -50/10 = -5.
        t.add(0, 0x920a, 10, 1, t.rational(std::uint32_t(-50), 10));
        cases.push_back({"orientation 0, zero denominators, LONG speed, negative focal length", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(false);
        t.add(0, 0x0112, 4, 1, t.u32(9));
        // Two SHORTs are four bytes, so both stand in the entry itself and no offset is involved.
        t.add(0, 0x8827, 3, 2, [&] { Bytes v = t.u16(100); Bytes w = t.u16(200); v.insert(v.end(), w.begin(), w.end()); return v; }());
        t.add(0, 0x010f, 2, 12, Bytes{'K', 'a', 'v', 0, 'r', 'i', 0, 0, 0, 0, 0, 0});
        t.add(0, 0x0110, 2, 4, Bytes{' ', ' ', ' ', 0});
        cases.push_back({"orientation 9 as LONG, two speeds, NUL inside and blank text", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        t.add(0, 0x0112, 3, 1, t.u16(3));
        t.add(0, 0x0112, 5, 1, t.rational(6, 1));  // a second orientation of another type
        t.add(0, 0x010f, 3, 1, t.u16(7));          // a make that is no text
        t.add(0, 0x0110, 7, 6, Bytes{'M', 'o', 'd', 'e', 'l', 0});
        t.add(0, 0x8827, 2, 4, Tiff::ascii("800"));
        t.add(0, 0x829d, 1, 1, Bytes{8});
        cases.push_back({"facts of unexpected types", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        t.add(0, 0x0112, 3, 1, t.u16(3));
        t.add(0, 0x0112, 3, 1, t.u16(6));  // the same entry twice
        t.add(0, 0x8827, 2, 4, Tiff::ascii("abc"));
        t.add(0, 0x829d, 2, 6, Tiff::ascii("2.8mm"));
        t.add(0, 0x829a, 2, 2, Tiff::ascii(""));
        cases.push_back({"an entry twice, numbers as text", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(false);
        int exif = t.directory();
        t.add(0, 0x0112, 5, 1, t.rational(6, 1));
        t.add(0, 0x0110, 2, 3, Tiff::ascii("A1"));
        t.link(0, 0x8769, exif);
        t.add(exif, 0x0110, 2, 3, Tiff::ascii("B2"));
        // This is 2147483648, one more than a signed 32-bit integer can hold.
        t.add(exif, 0x8827, 4, 1, t.u32(0x80000000u));
        cases.push_back({"orientation as a rational, a model in both directories", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        // Here single and repeated entries compete within IFD0 and again between IFD0 and the EXIF
        // directory, so the rule for which one wins has to agree for numbers, rationals and text.
        int exif = t.directory();
        t.add(0, 0x8827, 3, 1, t.u16(100));
        t.add(0, 0x8827, 3, 1, t.u16(200));
        t.add(0, 0x920a, 5, 1, t.rational(10, 1));
        t.add(0, 0x920a, 5, 1, t.rational(20, 1));
        t.add(0, 0x010f, 2, 2, Tiff::ascii("A"));
        t.add(0, 0x010f, 2, 2, Tiff::ascii("B"));
        t.add(0, 0x0112, 3, 1, t.u16(5));
        t.link(0, 0x8769, exif);
        t.add(exif, 0x0112, 3, 1, t.u16(7));
        t.add(exif, 0x829d, 3, 1, t.u16(4));
        t.add(exif, 0x829d, 5, 1, t.rational(56, 10));
        cases.push_back({"entries repeated in one directory and across two", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        t.add(0, 0x0112, 2, 2, Tiff::ascii("6"));
        cases.push_back({"orientation as text", {exifSegment(t.bytes())}});
    }
    {
        Tiff first(true), second(true);
        first.add(0, 0x010f, 2, 6, Tiff::ascii("First"));
        second.add(0, 0x0110, 2, 7, Tiff::ascii("Second"));
        second.add(0, 0x010f, 2, 7, Tiff::ascii("Later"));
        cases.push_back({"two EXIF blocks with different entries", {exifSegment(first.bytes()), exifSegment(second.bytes())}});
    }
    {
        Tiff t(true);
        // With six entries and no long values the block is 8 + 2 + 72 + 4 = 86 bytes, so 0xfff0
        // lies far outside it.
        t.raw(0, 0x010f, 2, 40, 0xfff0);        // text past the end
        t.raw(0, 0x0110, 2, 0x40000000, 8);     // a huge count
        t.raw(0, 0x829a, 5, 0xffffffffu, 8);    // counts whose byte sizes wrap 32 bits
        // Four bytes times 0x40000001 is 0x100000004, which a 32-bit product would reduce to 4,
        // making the value look small enough to stand in the entry.
        t.raw(0, 0x8827, 4, 0x40000001u, 8);
        t.raw(0, 0x8769, 4, 1, 0xffff0000u);    // a directory past the end
        // A good entry beside the bad ones shows whether both readers treat the rest of the
        // directory alike.
        t.add(0, 0x0112, 3, 1, t.u16(5));
        cases.push_back({"offsets past the end and huge counts", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(false);
        int exif = t.directory();
        t.link(0, 0x8769, exif);
        t.link(exif, 0x8769, exif);  // a loop
        t.link(exif, 0xa005, 0);     // back to IFD0 through the interoperability directory
        t.add(exif, 0x920a, 5, 1, t.rational(50, 1));
        t.add(0, 0x0112, 3, 1, t.u16(8));
        cases.push_back({"directories that loop", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        int exif = t.directory();
        t.link(0, 0x8825, exif);  // the same directory named as GPS first: its facts are not read
        t.link(0, 0x8769, exif);
        t.add(exif, 0x829d, 5, 1, t.rational(4, 1));
        t.add(exif, 0x0001, 2, 2, Tiff::ascii("N"));
        cases.push_back({"GPS directory shared with the EXIF one", {exifSegment(t.bytes())}});
    }
    {
        Tiff t(true);
        int interop = t.directory();
        t.link(0, 0xa005, interop);
        t.add(interop, 0x920a, 5, 1, t.rational(24, 1));
        t.add(interop, 0x0112, 3, 1, t.u16(2));
        cases.push_back({"facts in the interoperability directory", {exifSegment(t.bytes())}});
    }
    {
        Bytes cut = cameraTiff(true, 6).bytes();
        // That is 39 bytes, while the third entry, the orientation, covers bytes 34 to 45. IFD0
        // still claims four entries, and the long values and the EXIF directory are gone.
        cut.resize(8 + 2 + 12 * 2 + 5);  // ends inside the third entry of IFD0
        cases.push_back({"block cut inside an entry", {exifSegment(cut)}});
        Bytes exact = cameraTiff(true, 7).bytes();
        // At 46 bytes the orientation entry is just complete, and its value stands inside it. A
        // bounds check that is off by one would lose it.
        exact.resize(8 + 2 + 12 * 3);  // the third entry ends exactly where the block does
        cases.push_back({"entry ending at the end of the block", {exifSegment(exact)}});
    }
    {
        // The blocks also differ in byte order, so the order must be taken from each block and not
        // kept from the first.
        Tiff first(true), second(false);
        first.add(0, 0x0112, 3, 1, first.u16(6));
        first.add(0, 0x010f, 2, 6, Tiff::ascii("First"));
        second.add(0, 0x0112, 3, 1, second.u16(3));
        cases.push_back({"two EXIF blocks, the later winning", {exifSegment(first.bytes()), exifSegment(second.bytes())}});
    }
    {
        Bytes bad = cameraTiff(true, 6).bytes();
        bad[0] = 'X';
        cases.push_back({"TIFF header of neither byte order", {exifSegment(bad)}});
        cases.push_back({"APP1 that is not EXIF", {segment(0xe1, std::string("Exif!\0", 6), cameraTiff(true, 6).bytes())}});
    }
    cases.push_back({"XMP without the facts", {exifSegment(cameraTiff(true, 6).bytes()),
                                               xmpSegment("<x:xmpmeta><rdf:RDF><rdf:Description xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>")}});
    // The packet contradicts the EXIF block in both orientation (3 against 6) and make, so the
    // result depends on which source is preferred.
    cases.push_back({"XMP with an orientation", {exifSegment(cameraTiff(true, 6).bytes()),
                                                 xmpSegment("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                                            "<rdf:Description xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"3\" tiff:Make=\"Other\"/>"
                                                            "</rdf:RDF></x:xmpmeta>")}});
    return cases;
}

// Each file's metadata as read without the module equals the module's, field by field, and so do
// the pictures read both ways.
TEST_F(JpegMetadata, SegmentsReadAsThePictureModuleReadsThem) {
    const detail::PictureLibrary* module = detail::pictureLibrary();
    // Without the module there is nothing to compare with, so the test stops here rather than
    // failing in every case.
    ASSERT_NE(module, nullptr);
    std::vector<Case> cases = metadataCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string file = write("case" + std::to_string(i) + ".jpg", cases[i].segments);
        ASSERT_TRUE(detail::holdsJpeg(file));
        ImageMetadata expected = module->readImageMetadata(file);
        expectSameMetadata(readImageMetadata(file), expected);
        DecodedImage ours = readImage(file), theirs = module->readImage(file, {});
        expectSameMetadata(ours.metadata, theirs.metadata);
        ASSERT_EQ(ours.image.extent(), theirs.image.extent());
        Rect e = ours.image.extent();
        // The rectangle starts at the origin and covers the whole picture, whose extents were just
        // found equal; the two buffers can then be compared over one length.
        PixelRect r{0, 0, int(e.width), int(e.height)};
        WorkingPixels a = renderPixels(ours.image, r), b = renderPixels(theirs.image, r);
        // Comparing the bytes asks for identical floats, so a profile or orientation applied
        // differently cannot hide within a tolerance.
        EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Color)), 0);
    }
}

// Reads the JPEG named as the application does (metadata, picture, preview) in a process of its
// own and tells whether the picture module was loaded for it.
const bool kReadsJpegInAChild = kavri::testing::registerChildEntry("read-jpeg", [](const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return 2;
    try {
        ImageMetadata m = readImageMetadata(arguments[0]);
        DecodedImage d = readImage(arguments[0]);
        readEmbeddedPreview(arguments[0]);
        if (m.orientation != d.metadata.orientation) return 3;
    } catch (const ImageFileError&) {
        return 4;
    }
    // Linux lists the files mapped into the process here, shared libraries among them. It is read
    // after the three reads, so that a module loaded by any of them is seen.
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    kavri::testing::tellParent(text.find("libkavri_pictures") == std::string::npos ? "module not loaded" : "module loaded");
    return 0;
});

// A JPEG read loads no picture module, unless its XMP packet names a fact the module reads from it.
TEST_F(JpegMetadata, AJpegReadLoadsNoPictureModule) {
    ASSERT_TRUE(kReadsJpegInAChild);
    struct Case {
        std::string name;
        std::vector<Bytes> segments;
        std::string told;
    };
    const Case cases[] = {
        {"EXIF and a profile", {exifSegment(cameraTiff(false, 6).bytes()), iccSegment(1, 1, iccProfileData(ColorSpace::displayP3))}, "module not loaded"},
        {"no metadata", {}, "module not loaded"},
        {"XMP naming the orientation", {xmpSegment("<rdf:Description tiff:Orientation=\"3\"/>")}, "module loaded"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        kavri::testing::TestChild child("read-jpeg", {write("child" + std::to_string(i) + ".jpg", cases[i].segments)});
        ASSERT_TRUE(child.started());
        // A child that ends with 2, 3 or 4 returns before it tells anything, so a failed read does
        // not pass as "module not loaded".
        EXPECT_EQ(child.nextLine(), std::optional<std::string>(cases[i].told));
    }
}

// Blocks the module itself reads past: each gives what lies inside it, never more, and returns.
TEST(JpegSegments, HostileBlocksGiveOnlyWhatLiesInsideThem) {
    // chain(length) makes length + 1 directories, IFD0 included. The focal length can be reached
    // only by following every link: it is expected at depth 10 and not at 2000, so the parser must
    // give up somewhere between.
    auto chain = [](int length) {
        // IFD0 → EXIF directory → … each pointing at the next; the last holds a focal length.
        Tiff t(true);
        int previous = 0;
        for (int i = 0; i < length; ++i) {
            int next = t.directory();
            t.link(previous, 0x8769, next);
            previous = next;
        }
        t.add(previous, 0x920a, 5, 1, t.rational(50, 1));
        return t.bytes();
    };
    // The header's offset reads 0xfff0 = 65520 in little endian, but the block is only these 8
    // bytes.
    Bytes pastTheEnd = {'I', 'I', 42, 0, 0xf0, 0xff, 0, 0};
    Tiff gps(false);
    int directory = gps.directory();
    gps.link(0, 0x8825, directory);
    for (int i = 0; i < 40; ++i) gps.add(directory, 0x0112, 3, 1, gps.u16(6));  // 40 > 32 GPS tags: skipped
    Tiff lastByte(true);  // 8 + 2 + 2 × 12 + 4 = 38 bytes; the EXIF directory at the last one
    lastByte.add(0, 0x0112, 3, 1, lastByte.u16(2));
    // The count of a directory takes two bytes and only one is left at offset 37. The orientation
    // of 2 before it must still be read.
    lastByte.raw(0, 0x8769, 4, 1, 37);
    // The expected values are fixed here instead of taken from the module. Orientation 1 with no
    // focal length and an empty profile is what a block without usable facts gives.
    struct Case {
        std::string name;
        std::vector<Bytes> segments;
        int orientation;
        std::optional<double> focalLength;
        size_t profileSize;
    };
    std::vector<Case> cases = {
        {"first directory past the end", {pastTheEnd}, 1, std::nullopt, 0},
        {"EXIF signature and nothing after", {{'E', 'x', 'i', 'f', 0, 0}}, 1, std::nullopt, 0},
        {"EXIF signature cut", {{'E', 'x', 'i', 'f', 0}}, 1, std::nullopt, 0},
        {"ICC segment shorter than its header", {{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1}}, 1, std::nullopt, 0},
        {"GPS directory claiming 40 tags", {gps.bytes()}, 1, std::nullopt, 0},
        {"a directory at the last byte", {lastByte.bytes()}, 2, std::nullopt, 0},
        {"EXIF directories nested 10 deep", {chain(10)}, 1, 50.0, 0},
        {"EXIF directories nested 2000 deep", {chain(2000)}, 1, std::nullopt, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> bodies;
        for (Bytes& b : c.segments) {
            bool icc = b.size() >= 4 && b[0] == 'I' && b[1] == 'C';
            bool exif = b.size() >= 4 && b[0] == 'E';
            // A bare TIFF block gets the EXIF signature here. Little-endian blocks also begin with
            // I, so the second byte tells them from ICC. Cut signatures are left as they are,
            // since they are the point of their cases.
            if (!icc && !exif) b.insert(b.begin(), {'E', 'x', 'i', 'f', 0, 0});
            bodies.push_back(b);
        }
        // Segments are made only once bodies has stopped growing, so its elements stay in place
        // whether or not a segment keeps a copy of its own.
        std::vector<detail::JpegMarkerSegment> segments;
        for (const Bytes& b : bodies) segments.push_back({b[0] == 'I' ? 0xe2 : 0xe1, b});
        std::optional<ImageMetadata> m = detail::jpegSegmentMetadata(segments);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->orientation, c.orientation);
        EXPECT_EQ(m->focalLength, c.focalLength);
        EXPECT_EQ(m->iccProfile.size(), c.profileSize);
    }
}

}  // namespace
