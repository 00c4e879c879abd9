// Reading the resource script (res/) on platforms that do not compile it:
// the dialog templates, the string table, the icon and the version.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvara::res {

struct ControlTemplate {
    std::string className;  // "Button", "Static", "msctls_trackbar32", ...
    std::string text;       // caption; empty for none
    int iconId = 0;         // for an SS_ICON static: the icon resource shown
    int id = 0;
    std::uint32_t style = 0;  // full style, WS_CHILD | WS_VISIBLE included
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    int id = 0;
    bool extended = false;             // DIALOGEX
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::string caption;
    std::string fontFace;
    int fontPointSize = 0;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 0;
    int language = 0;                       // MAKELANGID value in force, 0 when none
    std::vector<ControlTemplate> controls;  // template order = creation = tab order
};

struct VersionInfo {
    std::string fileVersion;                     // "5.0.0.1" form, from FILEVERSION
    std::string productVersion;                  // from PRODUCTVERSION
    std::map<std::string, std::string> strings;  // the StringFileInfo values
};

struct ResourceScript {
    std::map<int, DialogTemplate> dialogs;
    std::map<int, std::string> strings;    // STRINGTABLE, escapes resolved
    std::map<int, std::string> iconFiles;  // ICON id -> file name as written
    VersionInfo version;
    std::map<std::string, long> symbols;  // #defines of the identifiers header
};

// Parses the script and the identifiers header it includes. Returns nothing
// when the text is not a script this reader understands; `error` then says
// where.
std::optional<ResourceScript> ParseResourceScript(std::string_view script, std::string_view identifiersHeader,
                                                  std::string* error = nullptr);

}  // namespace sonvara::res
