/*
 * Keeps the text in a std::string behind the framework's CString calls. Construction, assignment
 * and Find take a null pointer as empty text. GetBuffer hands out the string's own storage for
 * writing, and ReleaseBuffer must follow to set the length to what was written.
 */
#include "cstring.h"

#include "framework.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CString::CString(LPCSTR text) : m_text(text ? text : "") {}

CString& CString::operator=(LPCSTR text)
{
    m_text = text ? text : "";
    return *this;
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf uses up the list it reads, so the measuring pass gets a copy and args stays fresh
    // for the writing pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        m_text.clear();
    } else {
        // The string's own terminator takes the NUL that vsnprintf writes.
        m_text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(m_text.data(), m_text.size() + 1, format, args);
    }
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    // String resources are short; the framework reads at most this many characters.
    constexpr int kMaxResourceStringLength = 256;
    char buffer[kMaxResourceStringLength] = {};
    const int length = ::LoadStringA(AfxGetResourceHandle(), id, buffer, kMaxResourceStringLength);
    // A failed load empties the text; the old value is not kept.
    m_text.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    return length > 0;
}

void CString::MakeUpper()
{
    for (char& ch : m_text) {
        // Only ASCII letters change, whatever the locale; bytes above 127 stay as they are.
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
}

int CString::Find(LPCSTR sub) const
{
    const auto index = m_text.find(sub ? sub : "");
    return index == std::string::npos ? -1 : static_cast<int>(index);
}

LPSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) {
        m_text.resize(static_cast<std::size_t>(minLength));
    }
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        newLength = static_cast<int>(std::strlen(m_text.c_str()));
    }
    m_text.resize(static_cast<std::size_t>(newLength));
}
