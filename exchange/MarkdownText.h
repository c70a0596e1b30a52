#pragma once
// The text files a Markdown import reads: what is text, and the front
// matter plain-folder notes programs put at the top of a note.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `bytes` as UTF-8 text: UTF-8 (a byte-order mark dropped), UTF-16 with
// its byte-order mark, or else Windows-1252. None for what is not text: a
// NUL in the first 8 KB, or bytes that are neither UTF-8 nor Windows-1252.
std::optional<std::string> DecodeTextFile(std::string_view bytes);

// The YAML front matter between a first line "---" and the next "---" (or
// "..."), read for what a note has: title, tags (also "tag", "keywords"; a
// list, "[a, b]" or "a, b"; a leading '#' dropped), created (or "date"),
// modified (or "updated", "lastmod") and priority. Other keys are passed over.
struct CFrontMatter {
    std::string title;
    std::vector<std::string> tags;
    std::string created;
    std::string modified;
    std::string priority;
    std::string body; // the text after the front matter (all of it when there is none)
};
CFrontMatter SplitFrontMatter(std::string_view text);

// A YAML double-quoted string holding `text`, for front matter an export writes.
std::string YamlQuoted(std::string_view text);
