/*
 * Downloads pictures from pasted web addresses and names them for the bin folder. FetchPicture
 * checks the address, runs one libcurl transfer that streams into a CDownload through Receive,
 * then accepts the bytes only when PictureExtension recognises their kind. FetchedPictureName then
 * builds a file name from the note id and the address's last segment, asking the caller's `taken`
 * until a free name is found.
 */
#include "notes/PictureFetch.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/CurlLibrary.h"

std::string PictureExtension(std::string_view bytes)
{
    auto starts = [bytes](std::string_view magic, size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    if (starts("\xFF\xD8\xFF"))
        return ".jpg";
    if (starts("\x89PNG\r\n\x1A\n"))
        return ".png";
    if (starts("GIF87a") || starts("GIF89a"))
        return ".gif";
    // WebP is a RIFF container whose form type sits at offset 8, after the four-byte length.
    if (starts("RIFF") && starts("WEBP", 8))
        return ".webp";
    // "BM" alone is common text, so a BMP must also be longer than 26 bytes.
    if (starts("BM") && bytes.size() > 26)
        return ".bmp";
    return {};
}

namespace {

// The state of one transfer, shared with Receive through CURLOPT_WRITEDATA: the bytes so far, the
// byte limit, and whether the limit was hit.
struct CDownload {
    std::string bytes;
    size_t limit = 0;
    bool tooBig = false;
};

// libcurl's write callback: a chunk is `size` x `count` bytes. Returning fewer bytes than were
// passed makes libcurl abort the transfer with a write error.
size_t Receive(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<CDownload*>(user);
    const size_t n = size * count;
    // A chunk that would take the total past the limit is dropped whole, so the kept bytes never
    // exceed the limit.
    if (download->bytes.size() + n > download->limit) {
        download->tooBig = true;
        return 0; // ends the transfer
    }
    download->bytes.append(data, n);
    return n;
}

bool IsWebAddress(std::string_view url)
{
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Compares the scheme without regard to case; substr on a shorter URL yields the whole URL,
    // which then fails the compare.
    return lower(url.substr(0, 7)) == "http://" || lower(url.substr(0, 8)) == "https://";
}

} // namespace

std::optional<CFetchedPicture> FetchPicture(const std::string& url, std::string& error, const CFetchLimits& limits)
{
    if (!IsWebAddress(url)) {
        error = "not a web address";
        return std::nullopt;
    }
    const CCurl* curl = Curl(error);
    if (!curl)
        return std::nullopt;
    CURL* handle = curl->easyInit();
    if (!handle) {
        error = "libcurl could not start a transfer";
        return std::nullopt;
    }
    CDownload download;
    download.limit = limits.maxBytes;
    char failure[CURL_ERROR_SIZE] = {};
    curl->easySetopt(handle, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, both for the first request and for any of the at most five
    // redirects followed.
    curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(handle, CURLOPT_MAXREDIRS, 5L);
    // Makes an HTTP status of 400 or above a failure instead of a body to keep.
    curl->easySetopt(handle, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which it needs when it runs outside the
    // main thread.
    curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(handle, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    // Connecting may take at most 10 seconds, or the whole timeout if that is shorter.
    curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT, std::min(limits.timeoutSeconds, 10L));
    curl->easySetopt(handle, CURLOPT_USERAGENT, "Quillnote");
    curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, Receive);
    curl->easySetopt(handle, CURLOPT_WRITEDATA, &download);
    curl->easySetopt(handle, CURLOPT_ERRORBUFFER, failure);
    const CURLcode result = curl->easyPerform(handle);
    curl->easyCleanup(handle);
    // Checked before the result: an aborted oversized transfer also fails in libcurl, and the size
    // is the clearer reason. The size is shown in whole megabytes, truncated.
    if (download.tooBig) {
        error = "larger than " + std::to_string(limits.maxBytes / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    if (result != CURLE_OK) {
        // libcurl's detailed message when it wrote one, otherwise the generic text for the code.
        error = failure[0] ? failure : curl->easyStrerror(result);
        return std::nullopt;
    }
    CFetchedPicture picture;
    picture.extension = PictureExtension(download.bytes);
    if (picture.extension.empty()) {
        error = "not a picture";
        return std::nullopt;
    }
    picture.bytes = std::move(download.bytes);
    return picture;
}

std::string FetchedPictureName(NoteId id, std::string_view url, const std::string& extension,
                               const std::function<bool(const std::string& name)>& taken)
{
    // Query and fragment go first, then the scheme and host, leaving the path; an address with no
    // path leaves an empty name, which becomes "picture". For ".../img/cat.photo.PNG?x=1" in note
    // 12 the last segment is "cat.photo.PNG", and the extension rule below cuts it to "cat.photo".
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    path = scheme == std::string_view::npos ? path : path.substr(scheme + 3);
    const size_t slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    std::string_view last = path.substr(path.find_last_of('/') + 1);
    // A name's own extension goes (the picture's kind gives the new one).
    if (const size_t dot = last.rfind('.'); dot != std::string_view::npos && dot + 1 < last.size() &&
                                            last.size() - dot <= 6 &&
                                            std::all_of(last.begin() + static_cast<long>(dot) + 1, last.end(),
                                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        last = last.substr(0, dot);
    // At most 60 characters are kept, and each one that is not a letter, digit, '-' or '_' becomes
    // '_', so "cat.photo" becomes "cat_photo".
    std::string stem;
    for (char c : last) {
        if (stem.size() >= 60)
            break;
        const auto u = static_cast<unsigned char>(c);
        stem += std::isalnum(u) || c == '-' || c == '_' ? c : '_';
    }
    // A stem of underscores only tells nothing and is replaced too.
    if (stem.empty() || stem.find_first_not_of('_') == std::string::npos)
        stem = "picture";
    const std::string base = std::to_string(id) + "_" + stem;
    std::string name = base + extension;
    // Names are tried as "12_cat_photo.png", then "12_cat_photo_2.png", "12_cat_photo_3.png" and
    // so on, until `taken` says one is free.
    for (int n = 2; taken(name); ++n)
        name = base + "_" + std::to_string(n) + extension;
    return name;
}
