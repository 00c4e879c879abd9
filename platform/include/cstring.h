// The framework's string: narrow characters in the system's code page, with
// the operations the player uses.
#pragma once

#include <string>

#include "platform_conventions.h"
#include "winapi.h"

class CString {
public:
    CString() = default;
    CString(LPCSTR text);  // NOLINT(google-explicit-constructor): the framework converts implicitly
    CString(const std::string& text) : m_text(text) {}  // NOLINT(google-explicit-constructor)

    CString& operator=(LPCSTR text);

    operator LPCSTR() const { return m_text.c_str(); }  // NOLINT(google-explicit-constructor)
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    // printf-style formatting; the result replaces the string's text.
    [[gnu::format(SONVARA_PRINTF_DIALECT, 2, 3)]] void Format(LPCSTR format, ...);
    // Loads the string resource `id`; FALSE (and an empty string) when there is none.
    BOOL LoadString(UINT id);
    // Upper-cases the letters a to z in place; every other byte stays.
    void MakeUpper();
    // Index of the first occurrence of `sub`, or -1; exact, case-sensitive.
    int Find(LPCSTR sub) const;

    // Writable buffer of at least `minLength` characters; ReleaseBuffer then
    // takes the text up to its first NUL (or `newLength` characters).
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    const std::string& str() const { return m_text; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.m_text == (b ? b : ""); }

private:
    std::string m_text;
};
