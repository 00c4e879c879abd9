// An environment variable set for the life of the object, as it was afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sonvara::test_support {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        Set(name, value);
    }
    ~ScopedVariable()
    {
        if (m_old) {
            Set(m_name, m_old->c_str());
        } else {
            Unset(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    static void Set(const char* name, const char* value)
    {
#ifdef _WIN32
        ::_putenv_s(name, value);
#else
        ::setenv(name, value, 1);
#endif
    }
    static void Unset(const char* name)
    {
#ifdef _WIN32
        // An empty value removes the variable.
        ::_putenv_s(name, "");
#else
        ::unsetenv(name);
#endif
    }

    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace sonvara::test_support
