#include "desktop/image/picture_decoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/image/test_pictures.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::JpegKind;
using quillora::testing::kBlue;
using quillora::testing::kGreen;
using quillora::testing::kRed;
using quillora::testing::kYellow;
using quillora::testing::PngKind;
using quillora::testing::writeJpeg;
using quillora::testing::writePng;

class PictureDecoderTest : public ::testing::Test {
  protected:
    quillora::testing::TempFolder folder_;
};

// The colour at the centre of each quadrant of a decoded quadrants() picture.
void expectQuadrants(const Image& image, const std::vector<std::uint32_t>& colours, int tolerance) {
    const int w = image.width;
    const int h = image.height;
    EXPECT_TRUE(colourNear(image.at(w / 4, h / 4), colours[0], tolerance)) << "top left";
    EXPECT_TRUE(colourNear(image.at(3 * w / 4, h / 4), colours[1], tolerance)) << "top right";
    EXPECT_TRUE(colourNear(image.at(w / 4, 3 * h / 4), colours[2], tolerance)) << "bottom left";
    EXPECT_TRUE(colourNear(image.at(3 * w / 4, 3 * h / 4), colours[3], tolerance))
        << "bottom right";
}

std::uint32_t greyOf(std::uint32_t colour) {
    const std::uint32_t green = colour >> 8 & 0xFF;
    return green << 16 | green << 8 | green;
}

TEST_F(PictureDecoderTest, DecodesEachKindOfJpegAndPng) {
    const std::vector<std::uint32_t> colour = {kRed, kGreen, kBlue, kYellow};
    const std::vector<std::uint32_t> grey = {greyOf(kRed), greyOf(kGreen), greyOf(kBlue),
                                             greyOf(kYellow)};
    // The 16-bit case only takes the extremes exactly (linear to sRGB).
    const std::vector<std::uint32_t> extremes = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        const char* name;
        std::function<bool(const std::string&, const Image&)> write;
        std::vector<std::uint32_t> source;
        std::vector<std::uint32_t> expected;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"colour jpeg", [](const std::string& p, const Image& i) { return writeJpeg(p, i); },
         colour, colour, 6},
        {"progressive jpeg",
         [](const std::string& p, const Image& i) {
             return writeJpeg(p, i, JpegKind::Progressive);
         },
         colour, colour, 6},
        {"grey jpeg",
         [](const std::string& p, const Image& i) { return writeJpeg(p, i, JpegKind::Grey); },
         colour, grey, 6},
        {"adobe cmyk jpeg",
         [](const std::string& p, const Image& i) { return writeJpeg(p, i, JpegKind::AdobeCmyk); },
         colour, colour, 8},
        {"rgb png", [](const std::string& p, const Image& i) { return writePng(p, i); }, colour,
         colour, 0},
        {"palette png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Palette); },
         colour, colour, 0},
        {"grey png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Grey); }, colour,
         grey, 0},
        {"16-bit png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Rgb16); },
         extremes, extremes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image source = quillora::testing::quadrants(64, 48);
        for (std::uint32_t& pixel : source.pixels) {
            const auto at = std::find(colour.begin(), colour.end(), pixel) - colour.begin();
            pixel = c.source[static_cast<std::size_t>(at)];
        }
        const std::string path = folder_ / c.name;
        ASSERT_TRUE(c.write(path, source));
        const DecodedPicture decoded = decodePicture(path, PictureSource::Chosen, {});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_EQ(decoded.reason, "");
        ASSERT_EQ(decoded.image.width, 64);
        ASSERT_EQ(decoded.image.height, 48);
        expectQuadrants(decoded.image, c.expected, c.tolerance);
        // The top byte stays clear: the canvas goes to the X server as it is.
        EXPECT_TRUE(std::all_of(decoded.image.pixels.begin(), decoded.image.pixels.end(),
                                [](std::uint32_t p) { return (p >> 24) == 0; }));
    }
}

TEST_F(PictureDecoderTest, ComposesPngAlphaOverTheBackground) {
    const Rgb background{0x10, 0x80, 0xF0};
    struct Case {
        std::uint8_t alpha;
        std::uint32_t expected;
        int tolerance;
    };
    // Half: red (E0 20 20) and the background mixed in linear light, as
    // libpng does; brighter than a mix of the sRGB numbers (78 50 88).
    for (const Case& c : {Case{0, 0x1080F0, 0}, Case{255, kRed, 0}, Case{128, 0xA45FB0, 2}}) {
        SCOPED_TRACE(int{c.alpha});
        const std::string path = folder_ / "alpha.png";
        ASSERT_TRUE(
            writePng(path, quillora::testing::solidPicture(8, 8, kRed), PngKind::Rgba, c.alpha));
        const DecodedPicture decoded =
            decodePicture(path, PictureSource::Chosen, {0, 0, background, {}});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_TRUE(colourNear(decoded.image.at(3, 3), c.expected, c.tolerance));
    }
}

TEST_F(PictureDecoderTest, ChoosesTheFormatByContentNotName) {
    const std::string png = folder_ / "really-a-png.jpg";
    const std::string jpeg = folder_ / "really-a-jpeg.png";
    ASSERT_TRUE(writePng(png, quillora::testing::solidPicture(4, 4, kGreen)));
    ASSERT_TRUE(writeJpeg(jpeg, quillora::testing::solidPicture(16, 16, kBlue)));
    for (const auto& [path, colour] : {std::pair{png, kGreen}, std::pair{jpeg, kBlue}}) {
        SCOPED_TRACE(path);
        const DecodedPicture decoded = decodePicture(path, PictureSource::Chosen, {});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_TRUE(colourNear(decoded.image.at(1, 1), colour, 6));
    }
}

TEST_F(PictureDecoderTest, ShrinksLargeJpegsWhileDecodingButNeverBelowTheNeededSize) {
    const std::string jpeg = folder_ / "large.jpg";
    const std::string png = folder_ / "large.png";
    const Image source = quillora::testing::quadrants(800, 600);
    const std::string progressive = folder_ / "large-progressive.jpg";
    ASSERT_TRUE(writeJpeg(jpeg, source));
    ASSERT_TRUE(writeJpeg(progressive, source, JpegKind::Progressive));
    ASSERT_TRUE(writePng(png, source));
    struct Case {
        std::string path;
        int minWidth;
        int minHeight;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {jpeg, 0, 0, 800, 600},                                  // unscaled use: whole
        {jpeg, 400, 300, 400, 300},                              // exactly half
        {jpeg, 401, 300, 800, 600},                              // a pixel more than half: whole
        {jpeg, 200, 10, 200, 150},                               // the wider need decides
        {jpeg, 10, 10, 100, 75},                                 // never below an eighth
        {jpeg, 1600, 1200, 800, 600}, {png, 100, 75, 800, 600},  // PNG has no scaled decoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " for " + std::to_string(c.minWidth) + "x" +
                     std::to_string(c.minHeight));
        const DecodedPicture decoded =
            decodePicture(c.path, PictureSource::Chosen, {c.minWidth, c.minHeight, {}, {}});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_EQ(decoded.image.width, c.width);
        EXPECT_EQ(decoded.image.height, c.height);
        expectQuadrants(decoded.image, {kRed, kGreen, kBlue, kYellow}, 8);
    }
}

// Byte offset of the first `marker` after `from`; the file's size without one.
std::size_t find(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t> marker,
                 std::size_t from = 0) {
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                marker.begin(), marker.end());
    return static_cast<std::size_t>(at - bytes.begin());
}

TEST_F(PictureDecoderTest, RefusesWhatItCannotReadWithAReason) {
    const std::string goodJpeg = folder_ / "good.jpg";
    const std::string goodPng = folder_ / "good.png";
    ASSERT_TRUE(writeJpeg(goodJpeg, quillora::testing::quadrants(256, 256)));
    ASSERT_TRUE(writePng(goodPng, quillora::testing::quadrants(256, 256)));
    const std::vector<std::uint8_t> jpeg = quillora::testing::fileBytes(goodJpeg);
    const std::vector<std::uint8_t> png = quillora::testing::fileBytes(goodPng);
    using Bytes = std::vector<std::uint8_t>;
    const auto cut = [](const Bytes& bytes, std::size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // A start-of-frame with no width and height.
    Bytes emptyFrame = jpeg;
    const std::size_t frame = find(emptyFrame, {0xFF, 0xC0});
    ASSERT_LT(frame + 9, emptyFrame.size());
    std::fill_n(emptyFrame.begin() + static_cast<std::ptrdiff_t>(frame + 5), 4, 0);
    // A frame claiming 60000 x 60000 pixels.
    Bytes hugeFrame = jpeg;
    for (const std::size_t at : {frame + 5, frame + 7}) {
        hugeFrame[at] = 0xEA;
        hugeFrame[at + 1] = 0x60;
    }
    // A header whose checksum no longer matches.
    Bytes badChecksum = png;
    badChecksum[18] ^= 0x01;  // inside IHDR's width
    // The compressed data itself damaged.
    Bytes badData = png;
    const std::size_t data = find(badData, {'I', 'D', 'A', 'T'});
    std::fill_n(badData.begin() + static_cast<std::ptrdiff_t>(data + 4), 16, 0xA5);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;  // a part of it
    };
    const std::vector<Case> cases = {
        {"empty", {}, "empty file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a JPEG or PNG picture"},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a JPEG or PNG picture"},
        {"jpeg cut in half", cut(jpeg, jpeg.size() / 2), "truncated"},
        {"jpeg cut after its headers", cut(jpeg, find(jpeg, {0xFF, 0xDA}) + 4), "truncated"},
        {"jpeg magic alone", cut(jpeg, 3), "truncated"},
        {"jpeg with an empty frame", emptyFrame, "Empty JPEG image"},
        {"jpeg too large to hold", hugeFrame, "too large (60000 x 60000)"},
        {"png cut in half", cut(png, png.size() / 2), "truncated"},
        {"png signature alone", cut(png, 8), "truncated"},
        {"png with a bad checksum", badChecksum, "CRC"},
        {"png with damaged data", badData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ / c.name;
        ASSERT_TRUE(quillora::testing::writeBytes(path, c.bytes));
        const DecodedPicture decoded = decodePicture(path, PictureSource::Chosen, {});
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_NE(decoded.reason, "");
        EXPECT_NE(decoded.reason.find(c.reason), std::string::npos) << decoded.reason;
        EXPECT_TRUE(decoded.image.empty());
    }
}

TEST_F(PictureDecoderTest, RefusesFilesItCannotOpenWithTheSystemsReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c : {Case{folder_ / "missing.jpg", "No such file or directory"},
                          Case{folder_.path(), "Is a directory"}}) {
        SCOPED_TRACE(c.path);
        const DecodedPicture decoded = decodePicture(c.path, PictureSource::Chosen, {});
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_EQ(decoded.reason, c.reason);
    }
}

using Bytes = std::vector<std::uint8_t>;

// Where the first scan of a JPEG starts (its SOS marker) and ends (the
// marker after its entropy-coded data).
struct Span {
    std::size_t begin;
    std::size_t end;
};

Span firstScan(const Bytes& jpeg) {
    const std::size_t begin = find(jpeg, {0xFF, 0xDA});
    std::size_t at = begin + 2 + (std::size_t{jpeg[begin + 2]} << 8 | jpeg[begin + 3]);
    // In the data, 0xFF is followed by 0 (a stuffed byte) or a restart marker.
    while (at + 1 < jpeg.size() &&
           !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] & 0xF8) != 0xD0)) {
        ++at;
    }
    return {begin, at};
}

Bytes slice(const Bytes& bytes, std::size_t begin, std::size_t end) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kEndOfImage{0xFF, 0xD9};

// A progressive JPEG whose frame claims `width` x `height` but holds only
// its headers and the first scan's header: a few hundred bytes that ask
// libjpeg for every coefficient of the claimed picture.
Bytes headerOnlyHugeProgressive(const Bytes& progressive, std::uint16_t width,
                                std::uint16_t height) {
    Bytes bytes = progressive;
    const std::size_t frame = find(bytes, {0xFF, 0xC2});
    bytes[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[frame + 6] = static_cast<std::uint8_t>(height);
    bytes[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[frame + 8] = static_cast<std::uint8_t>(width);
    const std::size_t scan = find(bytes, {0xFF, 0xDA});
    const std::size_t header = scan + 2 + (std::size_t{bytes[scan + 2]} << 8 | bytes[scan + 3]);
    return joined({slice(bytes, 0, header), kEndOfImage});
}

// A marker segment: the marker, its length, the payload.
Bytes segment(std::uint8_t marker, const Bytes& payload) {
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    return joined(
        {{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)},
         payload});
}

// A progressive JPEG of `side` x `side` pixels in about a kilobyte: one AC
// scan of the luma whose only Huffman code is the longest run of empty
// blocks (EOB14, 32767 blocks), and no other scan. It is a well-formed file
// that libjpeg decodes to flat grey, after filling every coefficient of the
// whole picture: 1.8 GB for 30000 x 30000.
Bytes emptyBlocksProgressive(std::uint16_t side) {
    const auto hi = static_cast<std::uint8_t>(side >> 8);
    const auto lo = static_cast<std::uint8_t>(side);
    Bytes quantisation(65, 1);
    quantisation[0] = 0;        // 8-bit table 0
    Bytes huffman = {0x10, 1};  // AC table 0: one code of one bit...
    huffman.resize(17, 0);
    huffman.push_back(0xE0);  // ...for EOB14
    // Runs of 32767 blocks: the code (0) and 14 bits of extra (all ones).
    const std::size_t blocks = std::size_t{(side + 7u) / 8u} * ((side + 7u) / 8u);
    const std::size_t runs = (blocks + 32766) / 32767;
    Bytes data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int length) {
        bits = bits << length | value;
        for (count += length; count >= 8; count -= 8) {
            const auto byte = static_cast<std::uint8_t>(bits >> (count - 8));
            data.push_back(byte);
            if (byte == 0xFF) data.push_back(0);  // stuffed
        }
    };
    for (std::size_t run = 0; run < runs; ++run) put(0x3FFF, 15);
    if (count > 0) put((1u << (8 - count)) - 1, 8 - count);  // padded with ones
    return joined({{0xFF, 0xD8},
                   segment(0xDB, quantisation),
                   segment(0xC2, {8, hi, lo, hi, lo, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}),
                   segment(0xC4, huffman),
                   segment(0xDA, {1, 1, 0x00, 1, 63, 0}),
                   data,
                   kEndOfImage});
}

// The same picture with its first scan sent `times` times: each scan is
// work for libjpeg, and nothing in the format stops a file from repeating.
Bytes repeatedFirstScan(const Bytes& progressive, int times) {
    const Span scan = firstScan(progressive);
    Bytes bytes = slice(progressive, 0, scan.begin);
    const Bytes once = slice(progressive, scan.begin, scan.end);
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), once.begin(), once.end());
    bytes.insert(bytes.end(), progressive.begin() + static_cast<std::ptrdiff_t>(scan.end),
                 progressive.end());
    return bytes;
}

// Files made to cost the decoder far more than any picture does, and files
// whose data is missing where libjpeg would pad it with grey: each refused
// with a reason, not shown.
TEST_F(PictureDecoderTest, RefusesJpegsPastItsBoundsOrMissingData) {
    const std::string baselinePath = folder_ / "baseline.jpg";
    const std::string progressivePath = folder_ / "progressive.jpg";
    ASSERT_TRUE(writeJpeg(baselinePath, quillora::testing::quadrants(256, 256)));
    ASSERT_TRUE(
        writeJpeg(progressivePath, quillora::testing::quadrants(64, 64), JpegKind::Progressive));
    const Bytes baseline = quillora::testing::fileBytes(baselinePath);
    const Bytes progressive = quillora::testing::fileBytes(progressivePath);
    const Span baselineScan = firstScan(baseline);
    const Span progressiveScan = firstScan(progressive);
    ASSERT_LT(baselineScan.end, baseline.size());
    ASSERT_LT(progressiveScan.end, progressive.size());

    // What the X11 back end asks for a Fill on a 1920 x 1080 monitor: a
    // huge picture passes the pixel bound at an eighth of its size.
    const DecodeOptions forScreen{1920, 1080, {}, {}};
    DecodeOptions noTime;
    noTime.limits.jpegCpuTime = std::chrono::milliseconds(-1);  // spent before it starts
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeOptions options;
        std::string reason;  // a part of it
    };
    const std::vector<Case> cases = {
        {"1 KB progressive of empty 30000 x 30000 blocks", emptyBlocksProgressive(30000), forScreen,
         "needs more than 256 MiB"},
        {"header-only 30000 x 30000 progressive",
         headerOnlyHugeProgressive(progressive, 30000, 30000), forScreen,
         "needs more than 256 MiB"},
        {"header-only 65500 x 65500 progressive",
         headerOnlyHugeProgressive(progressive, 65500, 65500), forScreen,
         "needs more than 256 MiB"},
        {"one scan repeated 150 times", repeatedFirstScan(progressive, 150), forScreen,
         "more than 100 scans"},
        {"a picture that takes longer than allowed", progressive, noTime,
         "takes too long to decode"},
        {"baseline data cut where a marker follows",
         joined({slice(baseline, 0, (baselineScan.begin + baselineScan.end) / 2), kEndOfImage}),
         {},
         "premature end of data segment"},
        {"progressive data cut where a marker follows",
         joined({slice(progressive, 0, progressiveScan.end - 4), kEndOfImage}),
         {},
         "premature end of data segment"},
        {"baseline cut without a marker",
         slice(baseline, 0, baselineScan.end - 8),
         {},
         "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = decodePictureData(c.bytes, c.options);
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_NE(decoded.reason.find(c.reason), std::string::npos) << decoded.reason;
        EXPECT_TRUE(decoded.image.empty());
    }

    // The bounds leave room for what a picture needs: the same files whole
    // decode, so does a scan sent twice, which libjpeg only warns about, and
    // so does the file of empty blocks at a size a screen has.
    for (const Bytes& good :
         {baseline, progressive, repeatedFirstScan(progressive, 2), emptyBlocksProgressive(2048)}) {
        const DecodedPicture decoded = decodePictureData(good, {});
        EXPECT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
    }
}

// A FIFO where a picture was (set as the wallpaper, or planted in a
// slideshow folder after it was listed) is refused at once. A writer on the
// other end serves every reader a good picture, so that a decoder that waits
// for one fails the test rather than hanging it.
TEST_F(PictureDecoderTest, RefusesWhatIsNotARegularFileWithoutWaitingForIt) {
    const std::string picture = folder_ / "picture.jpg";
    ASSERT_TRUE(writeJpeg(picture, quillora::testing::quadrants(16, 16)));
    const Bytes bytes = quillora::testing::fileBytes(picture);
    const std::string fifo = folder_ / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // A reader that leaves at once makes the write fail, not the test.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!done) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
            if (fd < 0) return;
            if (!done) (void)!::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        }
    });
    for (const PictureSource source : {PictureSource::Chosen, PictureSource::FolderListing}) {
        SCOPED_TRACE(static_cast<int>(source));
        const DecodedPicture decoded = decodePicture(fifo, source, {});
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_EQ(decoded.reason, "not a regular file");
    }
    // A reader of our own, held until the writer is gone, lets it go.
    done = true;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
}

// The user's own choice may be a link they made; a name listed from a
// folder another user may write to is not followed.
TEST_F(PictureDecoderTest, FollowsALinkOnlyForAChosenPicture) {
    const std::string picture = folder_ / "picture.jpg";
    ASSERT_TRUE(writeJpeg(picture, quillora::testing::quadrants(16, 16)));
    const std::string link = folder_ / "link.jpg";
    std::filesystem::create_symlink(picture, link);
    struct Case {
        std::string path;
        PictureSource source;
        ErrorCode expected;
    };
    const Case cases[] = {
        {picture, PictureSource::Chosen, ErrorCode::kSuccess},
        {picture, PictureSource::FolderListing, ErrorCode::kSuccess},
        {link, PictureSource::Chosen, ErrorCode::kSuccess},
        {link, PictureSource::FolderListing, ErrorCode::kFileNotOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.source == PictureSource::Chosen ? " chosen" : " listed"));
        const DecodedPicture decoded = decodePicture(c.path, c.source, {});
        EXPECT_EQ(decoded.error, c.expected) << decoded.reason;
    }
}

}  // namespace
}  // namespace quillora::desktop
