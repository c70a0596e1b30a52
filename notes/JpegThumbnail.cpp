#include "notes/JpegThumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace {

// More decoded pixels than this are refused rather than held in memory: only
// an absurd width on an enormous picture asks for them, since the decoder
// scales a large picture down by up to 8 in each direction.
constexpr long long kMaxDecodedPixels = 100LL * 1000 * 1000;

struct TjCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjCloser>;

struct TjFreer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjFreer>;

std::string TjReason(tjhandle handle)
{
    const char* text = tjGetErrorStr2(handle);
    return text && *text ? text : "unknown error";
}

// Whether the JPEG's headers hold Adobe's APP14 segment. Adobe's programs,
// which write nearly every CMYK JPEG there is, store CMYK inverted (255 is no
// ink) and say so with that segment; libjpeg-turbo follows the same rule.
bool HasAdobeMarker(const unsigned char* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return false;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan data starts: no more headers
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = (size_t{data[at + 2]} << 8) | data[at + 3];
        if (length < 2)
            return false;
        if (marker == 0xEE && length >= 2 + 5 && at + 4 + 5 <= size &&
            std::string_view(reinterpret_cast<const char*>(data + at + 4), 5) == "Adobe")
            return true;
        at += 2 + length;
    }
    return false;
}

// CMYK to RGB without a colour profile: each ink takes its share of the light.
std::vector<uint8_t> CmykToRgb(const uint8_t* cmyk, size_t pixels, bool inverted)
{
    std::vector<uint8_t> rgb(pixels * 3);
    auto times = [](unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    for (size_t i = 0; i < pixels; ++i) {
        unsigned c = cmyk[4 * i], m = cmyk[4 * i + 1], y = cmyk[4 * i + 2], k = cmyk[4 * i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[3 * i] = times(c, k);
        rgb[3 * i + 1] = times(m, k);
        rgb[3 * i + 2] = times(y, k);
    }
    return rgb;
}

// Which source pixels make one target pixel along one axis, and how much of
// each. Shrinking averages the area each target pixel covers; enlarging
// interpolates linearly between the two nearest pixels.
struct AxisWeights {
    std::vector<int> first;        // per target pixel: its first source pixel
    std::vector<int> count;        // and how many follow
    std::vector<size_t> offset;    // where its weights start in `weights`
    std::vector<float> weights;
};

AxisWeights WeighAxis(int sourceLength, int targetLength)
{
    AxisWeights axis;
    axis.first.resize(static_cast<size_t>(targetLength));
    axis.count.resize(static_cast<size_t>(targetLength));
    axis.offset.resize(static_cast<size_t>(targetLength));
    const double scale = static_cast<double>(sourceLength) / targetLength;
    for (int t = 0; t < targetLength; ++t) {
        const size_t start = axis.weights.size();
        int first = 0;
        if (scale >= 1.0) {
            const double lo = t * scale;
            const double hi = std::min<double>((t + 1) * scale, sourceLength);
            first = std::min(static_cast<int>(lo), sourceLength - 1);
            for (int s = first; s < sourceLength && s < hi; ++s)
                axis.weights.push_back(static_cast<float>(std::min<double>(hi, s + 1) - std::max<double>(lo, s)));
        } else {
            const double centre = (t + 0.5) * scale - 0.5;
            first = static_cast<int>(std::floor(centre));
            double fraction = centre - first;
            if (first < 0) {
                first = 0;
                fraction = 0;
            } else if (first >= sourceLength - 1) {
                first = sourceLength - 1;
                fraction = 0;
            }
            axis.weights.push_back(static_cast<float>(1.0 - fraction));
            if (fraction > 0)
                axis.weights.push_back(static_cast<float>(fraction));
        }
        float sum = 0;
        for (size_t i = start; i < axis.weights.size(); ++i)
            sum += axis.weights[i];
        for (size_t i = start; i < axis.weights.size(); ++i)
            axis.weights[i] /= sum;
        axis.first[static_cast<size_t>(t)] = first;
        axis.count[static_cast<size_t>(t)] = static_cast<int>(axis.weights.size() - start);
        axis.offset[static_cast<size_t>(t)] = start;
    }
    return axis;
}

// Resamples each row of a `width` x `height` image of `channels` to `toWidth` pixels.
template <typename Pixel>
std::vector<float> ResampleRows(const Pixel* in, int width, int height, int channels, int toWidth)
{
    const AxisWeights axis = WeighAxis(width, toWidth);
    const size_t ch = static_cast<size_t>(channels);
    std::vector<float> out(static_cast<size_t>(toWidth) * static_cast<size_t>(height) * ch);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const Pixel* row = in + y * static_cast<size_t>(width) * ch;
        float* target = out.data() + y * static_cast<size_t>(toWidth) * ch;
        for (size_t x = 0; x < static_cast<size_t>(toWidth); ++x) {
            const Pixel* source = row + static_cast<size_t>(axis.first[x]) * ch;
            const float* weight = axis.weights.data() + axis.offset[x];
            for (size_t c = 0; c < ch; ++c) {
                float sum = 0;
                for (int k = 0; k < axis.count[x]; ++k)
                    sum += weight[k] * static_cast<float>(source[static_cast<size_t>(k) * ch + c]);
                target[x * ch + c] = sum;
            }
        }
    }
    return out;
}

// Resamples each column of a `width` x `height` image of `channels` to `toHeight` pixels.
template <typename Pixel>
std::vector<float> ResampleColumns(const Pixel* in, int width, int height, int channels, int toHeight)
{
    const AxisWeights axis = WeighAxis(height, toHeight);
    const size_t rowLength = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<float> out(rowLength * static_cast<size_t>(toHeight));
    for (size_t y = 0; y < static_cast<size_t>(toHeight); ++y) {
        float* target = out.data() + y * rowLength;
        const float* weight = axis.weights.data() + axis.offset[y];
        for (int k = 0; k < axis.count[y]; ++k) {
            const Pixel* source = in + static_cast<size_t>(axis.first[y] + k) * rowLength;
            for (size_t i = 0; i < rowLength; ++i)
                target[i] += weight[k] * static_cast<float>(source[i]);
        }
    }
    return out;
}

// A smooth resize of the whole image to `toWidth` x `toHeight`. The axis that
// leaves the smaller image in between goes first.
std::vector<uint8_t> Resample(const uint8_t* in, int width, int height, int channels, int toWidth, int toHeight)
{
    std::vector<float> done;
    if (static_cast<long long>(toWidth) * height <= static_cast<long long>(width) * toHeight) {
        std::vector<float> rows = ResampleRows(in, width, height, channels, toWidth);
        done = ResampleColumns(rows.data(), toWidth, height, channels, toHeight);
    } else {
        std::vector<float> columns = ResampleColumns(in, width, height, channels, toHeight);
        done = ResampleRows(columns.data(), width, toHeight, channels, toWidth);
    }
    std::vector<uint8_t> out(done.size());
    // Rounded half away from zero, as lround does; below zero is 0 either way.
    for (size_t i = 0; i < done.size(); ++i)
        out[i] = static_cast<uint8_t>(std::clamp(static_cast<long>(done[i] + 0.5f), 0L, 255L));
    return out;
}

// The smallest of the decoder's scaling factors (1/8 to 1/1) whose result is
// not below `target` in either direction; 1/1 when none reaches it.
tjscalingfactor ChooseScale(int width, int height, ThumbnailSize target)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        if (TJSCALED(width, f) < target.width || TJSCALED(height, f) < target.height)
            continue;
        if (static_cast<long long>(f.num) * best.denom < static_cast<long long>(best.num) * f.denom)
            best = f;
    }
    return best;
}

} // namespace

ThumbnailSize ThumbnailSizeFor(int imageWidth, int imageHeight, int width)
{
    // The box the thumbnail fits in.
    const long long boxWidth = width;
    const long long boxHeight = std::max<long long>(
        1, std::min<long long>({static_cast<long long>(kThumbnailMaxHeightPerWidth) * width, kThumbnailMaxSide,
                                kThumbnailMaxPixels / width}));
    if (imageWidth <= boxWidth && imageHeight <= boxHeight)
        return {imageWidth, imageHeight}; // a thumbnail is never larger than its picture
    if (static_cast<long long>(imageWidth) * boxHeight >= static_cast<long long>(imageHeight) * boxWidth) {
        // As wide as the box.
        const float ratio = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
        const float height = static_cast<float>(width) / ratio;
        const long long cut = height >= static_cast<float>(boxHeight) ? boxHeight : static_cast<long long>(height);
        return {width, static_cast<int>(std::max<long long>(cut, 1))};
    }
    // As high as the box; the width in the picture's proportions, in whole numbers.
    const long long narrow = boxHeight * imageWidth / imageHeight;
    return {static_cast<int>(std::max<long long>(narrow, 1)), static_cast<int>(boxHeight)};
}

bool JpegPictureSize(std::string_view jpeg, int& width, int& height)
{
    TjHandle decoder(tjInitDecompress());
    int subsampling = 0, colourSpace = 0;
    width = height = 0;
    return decoder &&
           tjDecompressHeader3(decoder.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                               static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                               &colourSpace) == 0 &&
           width >= 1 && height >= 1;
}

bool EncodeJpegThumbnail(std::string_view jpeg, const std::string& name, int width, std::string& thumbnailBytes,
                         ThumbnailSize& written, std::string& error)
{
    written = {};
    error.clear();
    thumbnailBytes.clear();
    if (width < 1 || width > kThumbnailMaxSide) {
        error = "a thumbnail is 1 to " + std::to_string(kThumbnailMaxSide) + " pixels wide, not " +
                std::to_string(width);
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const auto byteCount = static_cast<unsigned long>(jpeg.size());

    TjHandle decoder(tjInitDecompress());
    if (!decoder) {
        error = "the JPEG decoder could not be started";
        return false;
    }
    int imageWidth = 0, imageHeight = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(decoder.get(), bytes, byteCount, &imageWidth, &imageHeight, &subsampling,
                            &colourSpace) != 0 ||
        imageWidth < 1 || imageHeight < 1) {
        error = name + ": not a JPEG picture (" + TjReason(decoder.get()) + ")";
        return false;
    }
    const ThumbnailSize size = ThumbnailSizeFor(imageWidth, imageHeight, width);
    const tjscalingfactor scale = ChooseScale(imageWidth, imageHeight, size);
    const int decodedWidth = TJSCALED(imageWidth, scale);
    const int decodedHeight = TJSCALED(imageHeight, scale);
    if (static_cast<long long>(decodedWidth) * decodedHeight > kMaxDecodedPixels) {
        error = name + ": a thumbnail " + std::to_string(size.width) + " pixels wide of a picture of " +
                std::to_string(imageWidth) + " x " + std::to_string(imageHeight) + " needs too much memory";
        return false;
    }

    const bool grey = colourSpace == TJCS_GRAY;
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const int decodedFormat = grey ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
    std::vector<uint8_t> pixels(static_cast<size_t>(decodedWidth) * static_cast<size_t>(decodedHeight) *
                                static_cast<size_t>(tjPixelSize[decodedFormat]));
    // A damaged or cut-off file fails rather than giving a thumbnail with a grey part.
    if (tjDecompress2(decoder.get(), bytes, byteCount, pixels.data(), decodedWidth, 0, decodedHeight,
                      decodedFormat, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        error = name + ": the JPEG picture cannot be decoded (" + TjReason(decoder.get()) + ")";
        return false;
    }
    if (cmyk) // YCCK only exists with Adobe's segment, so it is always inverted
        pixels = CmykToRgb(pixels.data(), pixels.size() / 4,
                           colourSpace == TJCS_YCCK || HasAdobeMarker(bytes, jpeg.size()));

    const int channels = grey ? 1 : 3;
    std::vector<uint8_t> thumbnail =
        decodedWidth == size.width && decodedHeight == size.height
            ? std::move(pixels)
            : Resample(pixels.data(), decodedWidth, decodedHeight, channels, size.width, size.height);

    TjHandle encoder(tjInitCompress());
    if (!encoder) {
        error = "the JPEG encoder could not be started";
        return false;
    }
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    const int result = tjCompress2(encoder.get(), thumbnail.data(), size.width, 0, size.height,
                                   grey ? TJPF_GRAY : TJPF_RGB, &encoded, &encodedSize,
                                   grey ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    TjBuffer owned(encoded);
    if (result != 0) {
        error = name + ": its thumbnail cannot be encoded (" + TjReason(encoder.get()) + ")";
        return false;
    }
    thumbnailBytes.assign(reinterpret_cast<const char*>(encoded), encodedSize);
    written = size;
    return true;
}

bool MakeJpegThumbnail(const std::string& source, const std::string& target, int width, ThumbnailSize& written,
                       std::string& error)
{
    written = {};
    error.clear();
    IFileSystem& fs = DefaultFileSystem();
    std::string jpeg;
    if (width >= 1 && width <= kThumbnailMaxSide && !fs.ReadFile(source, jpeg)) {
        error = source + ": " + fs.LastError();
        return false;
    }
    std::string thumbnail;
    ThumbnailSize size;
    if (!EncodeJpegThumbnail(jpeg, source, width, thumbnail, size, error))
        return false;
    jpeg = std::string(); // the source is no longer needed
    if (!fs.WriteFileAtomic(target, thumbnail)) {
        error = target + ": " + fs.LastError();
        return false;
    }
    written = size;
    return true;
}
