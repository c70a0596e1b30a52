/*
 * Tests JPEG thumbnails: the size rule in ThumbnailSizeFor, MakeJpegThumbnail from source file to
 * written file, and the CLI's thumbnail command. Each source picture is built pixel by pixel with
 * MakeImage and encoded with TurboJPEG, or with libjpeg for plain CMYK. It is written to a
 * temporary folder and turned into a thumbnail, and DecodeFile then reads the output back as RGB.
 * Colours are judged by averaging whole column ranges, so small encoding errors do not fail a
 * test. Failure cases check that the reason names the file, that the reported size is zeroed and
 * that no file is left behind.
 */
#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notes/JpegThumbnail.h"
#include "platform/FileSystem.h"
#include "tests/support/TestUtil.h"

namespace {

// ints rather than bytes, so the differences taken in Near can go negative.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// A packed image: `channels` bytes a pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
    // Precondition: x in [0, width) and y in [0, height). The offset is worked out in size_t, so
    // width times height times channels cannot overflow int for large pictures.
    const uint8_t* At(int x, int y) const
    {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                       static_cast<size_t>(channels)];
    }
};

// pixel is called once per pixel, row by row, left to right. Each vector it returns must hold
// exactly `channels` values, or At no longer finds the right pixel.
Image MakeImage(int width, int height, int channels, const std::function<std::vector<uint8_t>(int, int)>& pixel)
{
    Image image{width, height, channels, {}};
    // Reserving the full size means the appends below never reallocate.
    image.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (uint8_t v : pixel(x, y))
                image.pixels.push_back(v);
    return image;
}

// Red on the left half, blue on the right.
Image RedBlue(int width, int height)
{
    // Integer halving puts the extra column of an odd width on the blue side: a width of 1601
    // gives 800 red and 801 blue columns. A width of 1 is all blue.
    return MakeImage(width, height, 3, [width](int x, int) {
        return x < width / 2 ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 0, 255};
    });
}

// Returns the whole JPEG file as bytes. A failure is recorded as a test failure, but the bytes are
// still returned, empty or partial.
std::string EncodeWithTurboJpeg(const Image& image, int pixelFormat, int subsampling, int flags = 0)
{
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 tells TurboJPEG the rows are packed, one after another, at width times the
    // pixel size. Quality is 95.
    int rc = tjCompress2(handle, image.pixels.data(), image.width, 0, image.height, pixelFormat, &out, &size,
                         subsampling, 95, flags);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(handle);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    // The output buffer was allocated by TurboJPEG, so it is released with tjFree.
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// A CMYK JPEG with no colour transform, which TurboJPEG cannot write: with
// Adobe's segment (its values inverted, 255 is no ink) or without (255 is full ink).
std::string EncodeCmykWithLibjpeg(const Image& cmyk, bool adobeMarker)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be attached before jpeg_create_compress.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets out and size. Only after
    // jpeg_finish_compress are they final, and the buffer is released with std::free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(cmyk.width);
    info.image_height = static_cast<JDIMENSION>(cmyk.height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // jpeg_set_defaults needs in_color_space already set. The call after it keeps all four
    // components stored as given, with no transform.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    // jpeg_write_scanlines advances next_scanline, which ends the loop once every row is written.
    while (info.next_scanline < info.image_height) {
        const uint8_t* start = cmyk.At(0, static_cast<int>(info.next_scanline));
        // Copied, because a JSAMPROW points to writable samples and At gives a read-only pointer.
        row.assign(start, start + cmyk.width * 4);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

// The JPEG file at `path` decoded: its colour space and its pixels as RGB.
struct DecodedJpeg {
    // Stays -1 if the header cannot be read.
    int colourSpace = -1;
    Image image;
};

// Reads the header first to size the buffer at width × height × 3. Decoding to TJPF_RGB turns grey
// and CMYK output into RGB as well, so MeanColour works on any of them. If the file does not
// decode, a failure is recorded and an empty 0 × 0 image is returned.
DecodedJpeg DecodeFile(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    DecodedJpeg decoded;
    tjhandle handle = tjInitDecompress();
    int subsampling = 0;
    if (tjDecompressHeader3(handle, data, bytes.size(), &decoded.image.width, &decoded.image.height, &subsampling,
                            &decoded.colourSpace) == 0) {
        decoded.image.pixels.resize(static_cast<size_t>(decoded.image.width) *
                                    static_cast<size_t>(decoded.image.height) * 3);
        EXPECT_EQ(tjDecompress2(handle, data, bytes.size(), decoded.image.pixels.data(), decoded.image.width, 0,
                                decoded.image.height, TJPF_RGB, 0),
                  0)
            << path << ": " << tjGetErrorStr2(handle);
    } else {
        ADD_FAILURE() << path << " does not decode: " << tjGetErrorStr2(handle);
    }
    tjDestroy(handle);
    return decoded;
}

// The colour space a JPEG's header gives.
int ColourSpaceOf(const std::string& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourSpace = -1;
    (void)tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &width,
                              &height, &subsampling, &colourSpace);
    tjDestroy(handle);
    return colourSpace;
}

// The mean colour of the columns [x0, x1) of the whole image.
Rgb MeanColour(const Image& image, int x0, int x1)
{
    // long, since a 1600 × 1200 picture sums to about 490 million per channel. x0 must be less
    // than x1, or n stays 0 and the division fails. The mean is truncated.
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c)
                sum[c] += image.At(x, y)[c];
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance)
{
    // Each channel is judged on its own against the same absolute tolerance. The failure message
    // gives both colours.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << want.r << ", " << want.g << ", " << want.b << ")";
}

// Checks the thumbnail has red on the left and blue on the right, away from
// the middle where they meet.
void ExpectRedLeftBlueRight(const Image& thumbnail, int tolerance)
{
    // At width 200 these are columns [0, 80) and [120, 200). The 40 middle columns are left out,
    // where chroma subsampling and shrinking blend red into blue.
    const int w = thumbnail.width;
    EXPECT_TRUE(Near(MeanColour(thumbnail, 0, w * 2 / 5), kRed, tolerance)) << "left";
    EXPECT_TRUE(Near(MeanColour(thumbnail, w * 3 / 5, w), kBlue, tolerance)) << "right";
}

// A 1 x 10,000 picture got a 140 x 29,959 "thumbnail", and smaller
// pictures were enlarged: a thumbnail is never larger than its picture, at
// most 4 times as high as the width asked for, and in the picture's proportions.
TEST(Thumbnail, SizeKeepsProportionsWithinBounds)
{
    struct Case {
        const char* what;
        int imageWidth, imageHeight, width;
        ThumbnailSize want;
    } cases[] = {
        {"a photo", 400, 300, 200, {200, 150}},            // 200 / 1.3333334f is 150 in single precision
        {"a portrait", 200, 700, 140, {140, 489}},         // 140 / 0.2857143f is 489.99997 (490 in double precision)
        {"a large photo", 4000, 3000, 140, {140, 105}},
        {"an upright photo", 300, 400, 150, {150, 200}},
        {"truncated, not rounded", 1000, 333, 100, {100, 33}},
        {"square", 1000, 1000, 140, {140, 140}},
        {"tiny", 1, 1, 140, {1, 1}},
        {"already small", 50, 40, 140, {50, 40}},            // never enlarged
        {"small but tall", 100, 900, 140, {62, 560}},         // as high as the box, the width in proportion
        {"tall", 100, 1000, 140, {56, 560}},
        {"the box exactly", 140, 560, 140, {140, 560}},
        {"one pixel wide", 1, 10000, 140, {1, 560}},
        {"wide", 3000, 100, 140, {140, 4}},
        {"one pixel high", 10000, 1, 140, {140, 1}},          // never less than one pixel high
        {"a width of one", 1, 65535, 1, {1, 4}},
        {"the largest width", 70000, 70000, 65500, {64, 64}}, // held to 4 megapixels
    };
    // The thumbnail fits a box as wide as the width asked for and 4 times as high, without going
    // past the picture's own size. The dimension that meets the box first is set, and the other
    // follows in proportion, truncated. For 100 × 900 at 140, the box is 140 × 560: the height is
    // 560 and the width is 100 × 560 / 900 = 62.2, so 62.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight) +
                     " at " + std::to_string(c.width));
        const ThumbnailSize got = ThumbnailSizeFor(c.imageWidth, c.imageHeight, c.width);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_LE(got.width, std::min(c.imageWidth, c.width));
        // 4 × 65500 = 262000 still fits an int.
        EXPECT_LE(got.height, std::min(c.imageHeight, 4 * c.width));
    }
}

TEST(Thumbnail, ColourPicturesOfEveryKindKeepTheirContent)
{
    struct Case {
        const char* name;
        int imageWidth, imageHeight, width;
        int subsampling, flags;
        ThumbnailSize want;
    } cases[] = {
        {"baseline", 400, 300, 200, TJSAMP_420, 0, {200, 150}},
        {"progressive", 400, 300, 200, TJSAMP_420, TJFLAG_PROGRESSIVE, {200, 150}},
        // Decoded at 1/8 (200 x 150), then averaged down to the width.
        {"large", 1600, 1200, 140, TJSAMP_422, 0, {140, 105}},
        {"large progressive", 1601, 1203, 140, TJSAMP_444, TJFLAG_PROGRESSIVE, {140, 105}},
        {"small, at its own size", 50, 40, 140, TJSAMP_444, 0, {50, 40}},
    };
    // Each case writes its own source into a fresh temporary folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        WriteBytes(dir / "in.jpg", EncodeWithTurboJpeg(RedBlue(c.imageWidth, c.imageHeight), TJPF_RGB,
                                                        c.subsampling, c.flags));
        ThumbnailSize written;
        std::string error;
        ASSERT_TRUE(MakeJpegThumbnail(dir / "in.jpg", dir / "out.jpg", c.width, written, error)) << error;
        EXPECT_EQ(written.width, c.want.width);
        EXPECT_EQ(written.height, c.want.height);
        // A successful call leaves the reason empty.
        EXPECT_TRUE(error.empty());
        DecodedJpeg out = DecodeFile(dir / "out.jpg");
        EXPECT_EQ(out.image.width, c.want.width);
        EXPECT_EQ(out.image.height, c.want.height);
        // Colour pictures must not be written as grey JPEGs.
        EXPECT_NE(out.colourSpace, TJCS_GRAY);
        ExpectRedLeftBlueRight(out.image, 12);
    }
}

TEST(Thumbnail, GreyPictureStaysGrey)
{
    CTempDir dir;
    // Dark on the left, light on the right.
    Image grey = MakeImage(300, 200, 1, [](int x, int) { return std::vector<uint8_t>{uint8_t(x < 150 ? 40 : 220)}; });
    WriteBytes(dir / "grey.jpg", EncodeWithTurboJpeg(grey, TJPF_GRAY, TJSAMP_GRAY));
    ThumbnailSize written;
    std::string error;
    // 300 × 200 at 150 is 150 × 100. Thumbnail columns [0, 60) come from source columns [0, 120),
    // all 40. Columns [90, 150) come from [180, 300), all 220.
    ASSERT_TRUE(MakeJpegThumbnail(dir / "grey.jpg", dir / "out.jpg", 150, written, error)) << error;
    EXPECT_EQ(written.width, 150);
    EXPECT_EQ(written.height, 100);
    DecodedJpeg out = DecodeFile(dir / "out.jpg");
    // A grey source stays a one-channel JPEG.
    EXPECT_EQ(out.colourSpace, TJCS_GRAY);
    EXPECT_TRUE(Near(MeanColour(out.image, 0, 60), {40, 40, 40}, 4));
    EXPECT_TRUE(Near(MeanColour(out.image, 90, 150), {220, 220, 220}, 4));
}

TEST(Thumbnail, CmykPicturesComeOutInTheirColours)
{
    // Red is magenta and yellow ink, blue is cyan and magenta ink.
    const auto inks = [](bool inverted) {
        return MakeImage(240, 160, 4, [inverted](int x, int) {
            // Plain CMYK values, where 255 is full ink. The two forms written with the marker
            // segment take the inverted values.
            std::vector<uint8_t> ink = x < 120 ? std::vector<uint8_t>{0, 255, 255, 0}
                                               : std::vector<uint8_t>{255, 255, 0, 0};
            if (inverted)
                for (uint8_t& v : ink)
                    v = uint8_t(255 - v);
            return ink;
        });
    };
    struct Case {
        const char* name;
        std::string jpeg;
        int colourSpace;
    } cases[] = {
        // TurboJPEG writes CMYK as YCCK, with Adobe's segment, in Adobe's inverted form.
        {"YCCK", EncodeWithTurboJpeg(inks(true), TJPF_CMYK, TJSAMP_444), TJCS_YCCK},
        {"CMYK with Adobe's segment", EncodeCmykWithLibjpeg(inks(true), true), TJCS_CMYK},
        {"CMYK without it", EncodeCmykWithLibjpeg(inks(false), false), TJCS_CMYK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        WriteBytes(dir / "in.jpg", c.jpeg);
        // Checked first, so each case really reaches MakeJpegThumbnail in the colour space it is
        // meant to test.
        ASSERT_EQ(ColourSpaceOf(c.jpeg), c.colourSpace);
        ThumbnailSize written;
        std::string error;
        ASSERT_TRUE(MakeJpegThumbnail(dir / "in.jpg", dir / "out.jpg", 120, written, error)) << error;
        // 240 × 160 at 120 is 120 × 80. The ink changes at column 120, the middle.
        EXPECT_EQ(written.height, 80);
        DecodedJpeg out = DecodeFile(dir / "out.jpg");
        ASSERT_EQ(out.image.width, 120);
        ExpectRedLeftBlueRight(out.image, 12);
    }
}

TEST(Thumbnail, ResamplingIsSmoothAndSmallPicturesKeepTheirPixels)
{
    CTempDir dir;
    // Shrinking: a checkerboard of 8 x 8 squares, which decoding at 1/8 turns
    // into one of single pixels, averages to an even grey, where picking
    // pixels would give black and white.
    Image checks = MakeImage(1600, 1200, 3, [](int x, int y) {
        uint8_t v = (x / 8 + y / 8) % 2 ? 255 : 0;
        return std::vector<uint8_t>{v, v, v};
    });
    WriteBytes(dir / "checks.jpg", EncodeWithTurboJpeg(checks, TJPF_RGB, TJSAMP_444));
    ThumbnailSize written;
    std::string error;
    ASSERT_TRUE(MakeJpegThumbnail(dir / "checks.jpg", dir / "small.jpg", 50, written, error)) << error;
    DecodedJpeg small = DecodeFile(dir / "small.jpg");
    ASSERT_EQ(small.image.width, 50);
    ASSERT_EQ(small.image.height, 37);
    // Taken over every channel of every pixel, so one stray black or white value fails the check.
    const auto [lo, hi] = std::minmax_element(small.image.pixels.begin(), small.image.pixels.end());
    EXPECT_GE(int{*lo}, 100);
    EXPECT_LE(int{*hi}, 155);

    // A picture smaller than the width is not enlarged: black | white, two
    // pixels, stays two pixels, each as it was.
    Image two = MakeImage(2, 1, 3, [](int x, int) {
        uint8_t v = x ? 255 : 0;
        return std::vector<uint8_t>{v, v, v};
    });
    WriteBytes(dir / "two.jpg", EncodeWithTurboJpeg(two, TJPF_RGB, TJSAMP_444));
    // The same `written` is used again. Only the decoded file is checked here.
    ASSERT_TRUE(MakeJpegThumbnail(dir / "two.jpg", dir / "same.jpg", 140, written, error)) << error;
    DecodedJpeg same = DecodeFile(dir / "same.jpg");
    ASSERT_EQ(same.image.width, 2);
    ASSERT_EQ(same.image.height, 1);
    // 0 and 255 within about 20, which leaves room for the JPEG encoding of a two-pixel picture.
    EXPECT_LT(same.image.At(0, 0)[0], 20);
    EXPECT_GT(same.image.At(1, 0)[0], 235);
}

TEST(Thumbnail, ExtremeShapesGiveABoundedThumbnail)
{
    struct Case {
        int imageWidth, imageHeight;
        ThumbnailSize want;
    } cases[] = {
        {1, 10000, {1, 560}},
        {10000, 1, {140, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight));
        CTempDir dir;
        WriteBytes(dir / "in.jpg", EncodeWithTurboJpeg(RedBlue(c.imageWidth, c.imageHeight), TJPF_RGB, TJSAMP_444));
        ThumbnailSize written;
        std::string error;
        ASSERT_TRUE(MakeJpegThumbnail(dir / "in.jpg", dir / "out.jpg", 140, written, error)) << error;
        EXPECT_EQ(written.width, c.want.width);
        EXPECT_EQ(written.height, c.want.height);
        DecodedJpeg out = DecodeFile(dir / "out.jpg");
        EXPECT_EQ(out.image.width, c.want.width);
        EXPECT_EQ(out.image.height, c.want.height);
    }
}

TEST(Thumbnail, BadSourceFailsWithAReasonAndWritesNothing)
{
    const std::string good = EncodeWithTurboJpeg(RedBlue(400, 300), TJPF_RGB, TJSAMP_420);
    std::string corrupt = good;
    // Every seventh byte from the middle on is overwritten. The last two bytes are left as the
    // encoder wrote them, so the file still ends as a whole one does.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() - 2; i += 7)
        corrupt[i] = static_cast<char>(0xFF); // markers in the middle of the scan
    struct Case {
        const char* name;
        bool exists;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut off", true, good.substr(0, good.size() / 2), "cannot be decoded"},
        {"corrupt", true, corrupt, "cannot be decoded"},
        {"only the start", true, good.substr(0, 3), "not a JPEG picture"},
        {"a PNG", true, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a JPEG picture"},
        {"empty", true, "", "not a JPEG picture"},
        {"missing", false, "", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string source = dir / "in.jpg";
        if (c.exists)
            WriteBytes(source, c.bytes);
        // Set to 7 × 7, so the test can see that a failure zeroes it.
        ThumbnailSize written{7, 7};
        std::string error;
        EXPECT_FALSE(MakeJpegThumbnail(source, dir / "out.jpg", 140, written, error));
        // The reason must name the source path as well as the cause.
        EXPECT_NE(error.find(source), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(written.width, 0);
        EXPECT_EQ(written.height, 0);
        std::vector<std::string> names;
        ASSERT_TRUE(DefaultFileSystem().ListFolder(dir.Path(), names));
        // Only the source is left, or nothing when it was missing. No output and no other file is
        // written.
        EXPECT_EQ(names, std::vector<std::string>(c.exists ? 1 : 0, "in.jpg"));
    }
}

TEST(Thumbnail, APictureClaimingAHugeSizeIsNeverDecodedWhole)
{
    // A small JPEG whose frame header claims 20,000 x 20,000 pixels: at the
    // largest width it was decoded whole, 1.2 GB, or refused. Its thumbnail
    // is now at most 64 x 64, decoded at an eighth; the picture's data, 64 x
    // 64 pixels, then fails to decode, and nothing is written.
    std::string jpeg = EncodeWithTurboJpeg(RedBlue(64, 64), TJPF_RGB, TJSAMP_444);
    // Bytes 5 to 8 after this marker are the height and width fields of the frame header. They are
    // overwritten, and the scan data is kept as it was.
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    jpeg.replace(frame + 5, 4, "\x4E\x20\x4E\x20");
    // The size comes from the claimed dimensions alone, before any scan data is read.
    const ThumbnailSize size = ThumbnailSizeFor(20000, 20000, kThumbnailMaxSide);
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 64);
    CTempDir dir;
    WriteBytes(dir / "in.jpg", jpeg);
    ThumbnailSize written;
    std::string error;
    EXPECT_FALSE(MakeJpegThumbnail(dir / "in.jpg", dir / "out.jpg", kThumbnailMaxSide, written, error));
    EXPECT_NE(error.find("cannot be decoded"), std::string::npos) << error;
    // The decode fails on the scan data, and no output file is left.
    EXPECT_FALSE(DefaultFileSystem().Exists(dir / "out.jpg"));
}

TEST(Thumbnail, UnwritableTargetLeavesNothingBehind)
{
    CTempDir dir;
    WriteBytes(dir / "in.jpg", EncodeWithTurboJpeg(RedBlue(400, 300), TJPF_RGB, TJSAMP_420));
    // An existing folder where the output file should go.
    ASSERT_TRUE(DefaultFileSystem().CreateFolder(dir / "taken"));
    struct Case {
        const char* name;
        std::string target;
    } cases[] = {
        {"a folder is there", dir / "taken"},
        {"no such folder", dir / "missing/out.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailSize written;
        std::string error;
        EXPECT_FALSE(MakeJpegThumbnail(dir / "in.jpg", c.target, 140, written, error));
        // The reason starts with the target path followed by ": ".
        EXPECT_NE(error.find(c.target + ": "), std::string::npos) << error;
        EXPECT_EQ(written.width, 0);
        std::vector<std::string> names;
        ASSERT_TRUE(DefaultFileSystem().ListFolder(dir.Path(), names));
        std::sort(names.begin(), names.end());
        // Sorted, because ListFolder's order is not relied on. No temporary file is left beside
        // the source.
        EXPECT_EQ(names, (std::vector<std::string>{"in.jpg", "taken"}));
        ASSERT_TRUE(DefaultFileSystem().ListFolder(dir / "taken", names));
        EXPECT_TRUE(names.empty());
    }
}

TEST(Thumbnail, ReplacesAnOldThumbnailWhole)
{
    CTempDir dir;
    WriteBytes(dir / "in.jpg", EncodeWithTurboJpeg(RedBlue(400, 300), TJPF_RGB, TJSAMP_420));
    // A 100000-byte file that is not a JPEG. It must be replaced entirely, not partly overwritten.
    WriteBytes(dir / "out.jpg", std::string(100000, 'x'));
    ThumbnailSize written;
    std::string error;
    ASSERT_TRUE(MakeJpegThumbnail(dir / "in.jpg", dir / "out.jpg", 200, written, error)) << error;
    EXPECT_EQ(DecodeFile(dir / "out.jpg").image.height, 150);
    std::vector<std::string> names;
    ASSERT_TRUE(DefaultFileSystem().ListFolder(dir.Path(), names));
    // Only in.jpg and out.jpg remain, with no temporary file from the replacement.
    EXPECT_EQ(names.size(), 2u);
}

TEST(Thumbnail, CommandPrintsTheSizeOrFails)
{
    CTempDir dir;
    WriteBytes(dir / "in.jpg", EncodeWithTurboJpeg(RedBlue(400, 300), TJPF_RGB, TJSAMP_420));
    WriteBytes(dir / "text.jpg", "not a picture");
    WriteBytes(dir / "tall.jpg", EncodeWithTurboJpeg(RedBlue(10, 1000), TJPF_RGB, TJSAMP_444));
    WriteBytes(dir / "small.jpg", EncodeWithTurboJpeg(RedBlue(50, 40), TJPF_RGB, TJSAMP_444));
    // The command's prefix with the source quoted. Each case appends the target and any options.
    const std::string cli = ShellQuote(CliPath()) + " thumbnail " + ShellQuote(dir / "in.jpg") + " ";
    struct Case {
        std::string command;
        int status;
        std::string out;
    } cases[] = {
        {cli + ShellQuote(dir / "a.jpg"), 0, "140x105\n"}, // the thumbnail_width setting's default
        {cli + ShellQuote(dir / "out.jpg") + " --width 200", 0, "200x150\n"},
        {ShellQuote(CliPath()) + " thumbnail " + ShellQuote(dir / "tall.jpg") + " " + ShellQuote(dir / "d.jpg"), 0,
         "5x560\n"}, // at most 4 times the width high, in the picture's proportions
        {ShellQuote(CliPath()) + " thumbnail " + ShellQuote(dir / "small.jpg") + " " + ShellQuote(dir / "e.jpg"), 0,
         "50x40\n"}, // never enlarged
        {ShellQuote(CliPath()) + " thumbnail " + ShellQuote(dir / "text.jpg") + " " + ShellQuote(dir / "b.jpg"), 3,
         ""},
        {cli + ShellQuote(dir / "c.jpg") + " --width 0", 2, ""},
        {cli + "--width 100", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CommandResult r = RunCommand(c.command);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        // Status 2 is for bad arguments (a width of 0, or no target) and 3 for a source that does
        // not decode. Either way, exactly one line goes to stderr and nothing to stdout.
        if (c.status != 0) {
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    EXPECT_EQ(DecodeFile(dir / "a.jpg").image.width, 140);
    EXPECT_EQ(DecodeFile(dir / "out.jpg").image.height, 150);
    // Neither failed run wrote its target.
    EXPECT_FALSE(DefaultFileSystem().Exists(dir / "b.jpg"));
    EXPECT_FALSE(DefaultFileSystem().Exists(dir / "c.jpg"));
    // 10 × 1000 at 140 fits a box 560 high: 10 × 560 / 1000 = 5.6, so 5 wide.
    const DecodedJpeg tall = DecodeFile(dir / "d.jpg");
    EXPECT_EQ(tall.image.width, 5);
    EXPECT_EQ(tall.image.height, 560);
}

} // namespace
