/*
 * Opens and inspects the file before building its URI, so a refusal comes with a noted reason.
 * Each failed check stores a short text in one variable, which decides both the note and the
 * answer after the descriptor is closed.
 */
#include "media_path.h"

#include "open_failure.h"

#include "file_title.h"

#include <errno.h>
#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace sonvara::gst {
namespace {

const char* ReasonOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "not readable";
    default: return std::strerror(error);
    }
}

// Notes why the file cannot be played when it cannot.
bool IsReadableMediaFile(const char* path)
{
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // errno is read straight away, before another call can overwrite it.
    if (fd < 0) {
        NoteOpenFailure(ReasonOfOpenError(errno));
        return false;
    }
    struct stat info {};
    const char* problem = nullptr;
    if (fstat(fd, &info) != 0) {
        problem = ReasonOfOpenError(errno);
    } else if (S_ISDIR(info.st_mode)) {
        problem = "a directory";
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (info.st_size == 0) {
        problem = "empty file";
    }
    close(fd);
    if (problem) NoteOpenFailure(problem);
    return !problem;
}

}  // namespace

std::optional<std::string> LocalFileUri(const char* path)
{
    // A null or empty path is turned down without a noted reason, since only the file check notes
    // one.
    if (!path || !*path || !IsReadableMediaFile(path)) return std::nullopt;
    // The returned string is owned here and must go back through g_free once copied.
    gchar* uri = gst_filename_to_uri(path, nullptr);
    if (!uri) return std::nullopt;
    std::string result(uri);
    g_free(uri);
    return result;
}

std::string FileTitle(const std::string& path) { return FileTitleOf(path.c_str()); }

}  // namespace sonvara::gst
