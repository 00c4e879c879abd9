// The system's texts are UTF-8 bytes; Qt shows them as QStrings.
#pragma once

#include <QString>

#include <string>

namespace sonvara::qt {

inline QString Decoded(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace sonvara::qt
