#pragma once
#include <string>

#include <curl/curl.h>

#include "platform/SharedLibrary.h"

// The part of libcurl the program uses (mail, and pictures fetched from the
// web). The library is opened the first time it is needed, not when the
// program starts: with the thirty libraries it brings along it would take
// several times longer to start than everything else together, and most
// runs never need it.
struct CCurl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    CSharedLibrary library;
    std::string error; // why it could not be opened
    bool ready = false;
};

// libcurl, opened and set up once for the whole program (from any thread);
// null, with `error` set, when it cannot be.
const CCurl* Curl(std::string& error);
