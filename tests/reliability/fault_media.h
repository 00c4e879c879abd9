// The clean media the fault suites start from, and copies of them to damage.
#pragma once

#include <filesystem>
#include <string>

#include "test_media.h"

namespace sonvara::reliability {

// Written once by the suite's fixture (sonvara_make_test_media).
inline std::filesystem::path CleanMedium(test_media::MediaKind kind)
{
    return std::filesystem::path(SONVARA_RELIABILITY_MEDIA_DIR) / test_media::MediaFileName(kind);
}

// A fresh copy of the clean medium in `directory`, which a test may damage.
inline std::filesystem::path DamageableCopy(const std::filesystem::path& directory, test_media::MediaKind kind,
                                            const std::string& tag)
{
    const std::filesystem::path copy = directory / (tag + "-" + std::string(test_media::MediaFileName(kind)));
    std::filesystem::copy_file(CleanMedium(kind), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

}  // namespace sonvara::reliability
