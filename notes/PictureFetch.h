#pragma once
// Pictures of pasted HTML fetched once from the web into the bin folder, so
// that the note shows them from its own files from then on.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/NoteRecord.h"

struct CFetchLimits {
    size_t maxBytes = 20 * 1024 * 1024;
    long timeoutSeconds = 30;
};

struct CFetchedPicture {
    std::string bytes;
    std::string extension; // ".png", from the bytes themselves
};

// The file extension of the picture kind that `bytes` start with (JPEG,
// PNG, GIF, WebP, BMP); empty for anything else.
std::string PictureExtension(std::string_view bytes);

// Fetches the picture at `url`: http and https only (redirects too), at most
// `limits.maxBytes`, within `limits.timeoutSeconds`, and only what is a
// picture by its first bytes. None, with `error` in words, otherwise.
std::optional<CFetchedPicture> FetchPicture(const std::string& url, std::string& error,
                                            const CFetchLimits& limits = {});

// The bin folder's name for a picture fetched from `url` into note `id`:
// "<id>_<the address's last name, letters, digits, '-' and '_' only>" with
// the picture's extension, numbered when `taken` says a name is used.
std::string FetchedPictureName(NoteId id, std::string_view url, const std::string& extension,
                               const std::function<bool(const std::string& name)>& taken);
