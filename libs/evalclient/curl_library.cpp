/*
 * Loads libcurl at run time with dlopen, binds each needed function into a CurlLibrary table and
 * runs the global set-up. call_once makes the load happen only once even when several threads call
 * at the same moment. The outcome, failure included, is kept for the process, so a failed load is
 * not retried.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace evalclient {
namespace {

const char* const kLibraryName = "libcurl.so.4";

struct Loaded {
    CurlLibrary library{};
    bool usable = false;
    std::string error;
};

// When a name is missing, the error names that function.
template <typename F>
bool bind(void* handle, const char* name, F& function, std::string& error) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) error = std::string(kLibraryName) + " 中没有 " + name;
    return function != nullptr;
}

Loaded load() {
    Loaded loaded;
    // Kept loaded for the rest of the process, as a linked library would be.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror can return null, hence the fallback text.
        const char* why = dlerror();
        loaded.error = std::string("无法加载 ") + kLibraryName + "：" + (why ? why : "未知错误") +
                       "（请安装软件包 libcurl4）";
        return loaded;
    }
    CurlLibrary& l = loaded.library;
    std::string& e = loaded.error;
    // The && chain stops at the first missing function, so `error` names that one.
    const bool bound = bind(handle, "curl_global_init", l.global_init, e) &&
                       bind(handle, "curl_easy_init", l.easy_init, e) &&
                       bind(handle, "curl_easy_cleanup", l.easy_cleanup, e) &&
                       bind(handle, "curl_easy_setopt", l.easy_setopt, e) &&
                       bind(handle, "curl_easy_perform", l.easy_perform, e) &&
                       bind(handle, "curl_easy_getinfo", l.easy_getinfo, e) &&
                       bind(handle, "curl_easy_strerror", l.easy_strerror, e) &&
                       bind(handle, "curl_easy_escape", l.easy_escape, e) &&
                       bind(handle, "curl_free", l.free, e) &&
                       bind(handle, "curl_slist_append", l.slist_append, e) &&
                       bind(handle, "curl_slist_free_all", l.slist_free_all, e) &&
                       bind(handle, "curl_mime_init", l.mime_init, e) &&
                       bind(handle, "curl_mime_free", l.mime_free, e) &&
                       bind(handle, "curl_mime_addpart", l.mime_addpart, e) &&
                       bind(handle, "curl_mime_name", l.mime_name, e) &&
                       bind(handle, "curl_mime_filename", l.mime_filename, e) &&
                       bind(handle, "curl_mime_data", l.mime_data, e);
    if (!bound) return loaded;
    // Global set-up must come before any easy handle is made; it is done once here.
    const CURLcode code = l.global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        loaded.error = std::string("libcurl 无法初始化：") + l.easy_strerror(code);
        return loaded;
    }
    loaded.usable = true;
    return loaded;
}

}  // namespace

// The returned pointer refers to a function-local static and stays valid for the rest of the
// process.
const CurlLibrary* curl_library(std::string& error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.usable) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace evalclient
