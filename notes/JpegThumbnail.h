#pragma once
#include <string>

struct ThumbnailSize { int width = 0; int height = 0; };

// The largest thumbnail made: JPEG's own limit on a side, and an area that
// keeps a picture of extreme shape (1 x 10,000 at width 140) from asking for
// hundreds of megabytes. The height is cut down to fit; it is at least 1.
constexpr int kThumbnailMaxSide = 65500;
constexpr long kThumbnailMaxPixels = 4L * 1024 * 1024;

// The size of the thumbnail `width` pixels wide of a picture of `imageWidth`
// x `imageHeight` (both at least 1): the height is the width divided by the
// picture's proportions (single precision), truncated, and kept within the
// limits above. `width` must be 1..kThumbnailMaxSide.
ThumbnailSize ThumbnailSizeFor(int imageWidth, int imageHeight, int width);

// Writes `target` as a JPEG thumbnail of `source`, `width` pixels wide with the source's proportions.
// False when the source does not decode as a JPEG or the target cannot be written (reason in `error`);
// nothing is left at `target` then.
[[nodiscard]] bool MakeJpegThumbnail(const std::string& source, const std::string& target, int width,
                                     ThumbnailSize& written, std::string& error);
