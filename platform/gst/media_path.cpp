#include "media_path.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvara::gst {
namespace {

bool IsReadableMediaFile(const char* path) {
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    close(fd);
    return usable;
}

}  // namespace

std::optional<std::string> LocalFileUri(const char* path) {
    if (!path || !*path || !IsReadableMediaFile(path)) return std::nullopt;
    gchar* uri = gst_filename_to_uri(path, nullptr);
    if (!uri) return std::nullopt;
    std::string result(uri);
    g_free(uri);
    return result;
}

std::string FileTitle(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace sonvara::gst
