#pragma once
#include <string>
#include <string_view>

struct ThumbnailSize { int width = 0; int height = 0; };

// The largest thumbnail made: JPEG's own limit on a side, and an area that
// keeps a huge width from asking for hundreds of megabytes.
constexpr int kThumbnailMaxSide = 65500;
constexpr long kThumbnailMaxPixels = 4L * 1024 * 1024;
// A thumbnail is at most this many times as high as the width asked for.
constexpr int kThumbnailMaxHeightPerWidth = 4;

// The size of the thumbnail of a picture of `imageWidth` x `imageHeight`
// (both at least 1) for the width setting `width`: the picture scaled down,
// keeping its proportions, to fit `width` wide and 4 x `width` high (and the
// limits above); never larger than the picture, no side below 1. A picture
// wider than the box is `width` wide, its height the width divided by its
// proportions (single precision) and truncated; a taller one is as high as
// the box. `width` must be 1..kThumbnailMaxSide.
ThumbnailSize ThumbnailSizeFor(int imageWidth, int imageHeight, int width);

// Writes `target` as a JPEG thumbnail of `source`, of the size ThumbnailSizeFor gives for `width`.
// False when the source does not decode as a JPEG or the target cannot be written (reason in `error`);
// nothing is left at `target` then.
[[nodiscard]] bool MakeJpegThumbnail(const std::string& source, const std::string& target, int width,
                                     ThumbnailSize& written, std::string& error);

// The same thumbnail made in memory from the JPEG `jpeg`: its bytes in
// `thumbnailBytes`. `name` names the picture in `error`.
[[nodiscard]] bool EncodeJpegThumbnail(std::string_view jpeg, const std::string& name, int width,
                                       std::string& thumbnailBytes, ThumbnailSize& written, std::string& error);

// The size of the JPEG picture `jpeg` from its headers alone; false when it is none.
[[nodiscard]] bool JpegPictureSize(std::string_view jpeg, int& width, int& height);
