/*
 * Turns a filter of zero-separated descriptions and patterns into Qt name filters. The text is
 * first cut into items, which are then taken in pairs, each pattern list being rewritten with
 * spaces for semicolons.
 */
#include "file_filter.h"

#include <cstddef>
#include <string_view>

namespace sonvara::qt {
namespace {

// The items are views into `filter`, which must outlive them.
std::vector<std::string_view> NulSeparatedItems(const std::string& filter)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t end = filter.find('\0', start);
        const std::size_t length = (end == std::string::npos ? filter.size() : end) - start;
        // An empty item is the double zero that ends the list; what follows it is ignored.
        if (length == 0) {
            break;
        }
        items.emplace_back(filter.data() + start, length);
        start += length + 1;
    }
    return items;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// "*.avi; *.*" gives "*.avi *": each piece is trimmed, and empty pieces are skipped. A list with
// nothing in it matches all names.
std::string QtPatterns(std::string_view patterns)
{
    std::string result;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) {
            end = patterns.size();
        }
        std::string_view pattern = Trimmed(patterns.substr(start, end - start));
        if (pattern == "*.*") {
            pattern = "*";
        }
        if (!pattern.empty()) {
            if (!result.empty()) {
                result += ' ';
            }
            result += pattern;
        }
        // After the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return result.empty() ? std::string("*") : result;
}

}  // namespace

std::vector<std::string> QtNameFilters(const std::string& filter)
{
    const std::vector<std::string_view> items = NulSeparatedItems(filter);
    std::vector<std::string> nameFilters;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        nameFilters.push_back(std::string(items[i]) + " (" + QtPatterns(items[i + 1]) + ")");
    }
    return nameFilters;
}

}  // namespace sonvara::qt
