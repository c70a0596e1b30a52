/*
 * Loads libcurl by file name on first use, resolves the functions CCurl holds and runs
 * curl_global_init, all inside one std::call_once, so concurrent first callers wait for a single
 * attempt. The outcome, readiness or the error text, stays in the never-freed CCurl, so a failed
 * load is reported again on every later call and never retried.
 */
#include "platform/CurlLibrary.h"

#include <mutex>

namespace {

#ifdef _WIN32
constexpr const char* kCurlLibrary = "libcurl.dll";
#else
constexpr const char* kCurlLibrary = "libcurl.so.4";
#endif

// Every lookup runs, but `ok` stays false once any symbol is missing.
template <class Function>
void Find(CSharedLibrary& library, Function& function, const char* symbol, bool& ok)
{
    function = reinterpret_cast<Function>(library.Symbol(symbol));
    ok = ok && function != nullptr;
}

} // namespace

const CCurl* Curl(std::string& error)
{
    // Never closed: a transfer may still be under way while the program exits.
    static CCurl& curl = *new CCurl;
    static std::once_flag once;
    std::call_once(once, [] {
        bool ok = curl.library.Open(kCurlLibrary);
        if (ok) {
            Find(curl.library, curl.globalInit, "curl_global_init", ok);
            Find(curl.library, curl.easyInit, "curl_easy_init", ok);
            Find(curl.library, curl.easySetopt, "curl_easy_setopt", ok);
            Find(curl.library, curl.easyPerform, "curl_easy_perform", ok);
            Find(curl.library, curl.easyCleanup, "curl_easy_cleanup", ok);
            Find(curl.library, curl.easyStrerror, "curl_easy_strerror", ok);
            Find(curl.library, curl.easyGetinfo, "curl_easy_getinfo", ok);
            Find(curl.library, curl.slistAppend, "curl_slist_append", ok);
            Find(curl.library, curl.slistFreeAll, "curl_slist_free_all", ok);
        }
        // Global initialisation is tried only when the library opened and all nine symbols were
        // found.
        if (ok && curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            ok = false;
            curl.error = "libcurl could not start";
        } else if (!ok) {
            curl.error = "libcurl could not be loaded: " + curl.library.Error();
        }
        curl.ready = ok;
    });
    if (!curl.ready) {
        error = curl.error;
        return nullptr;
    }
    return &curl;
}
