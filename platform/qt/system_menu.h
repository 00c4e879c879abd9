// The system menu of a dialog, behind HMENU.
#pragma once

#include <string>
#include <vector>

#include "winapi.h"

namespace sonvara::qt {

// The window's own entries, then those appended.
class SystemMenu {
public:
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::string text;
    };
    SystemMenu();
    ~SystemMenu();
    SystemMenu(const SystemMenu&) = delete;
    SystemMenu& operator=(const SystemMenu&) = delete;

    static SystemMenu* FromHandle(HMENU menu);
    HMENU Handle() const { return m_handle; }
    void Append(Item item) { m_appended.push_back(std::move(item)); }
    void Clear() { m_appended.clear(); }
    const std::vector<Item>& Appended() const { return m_appended; }

private:
    const HMENU m_handle;
    std::vector<Item> m_appended;
};

}  // namespace sonvara::qt
