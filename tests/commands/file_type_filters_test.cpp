// The open-file dialog's list of file types follows the loaded title.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "commands/file_type_filters.h"
#include "file_type_pairs.h"

namespace {

using namespace sonvara::test;

// Each list holds the same six pairs in another order, so one length fits them all. With both bars
// counted, the pairs take 25 (Midi), 27 (Mpeg), 24 (Mpg), 25 (Wave), 24 (Avi) and 20 (All), which
// is 145; the closing bar makes 146.
constexpr std::size_t kFilterListLength = 146;

struct TitleCase {
    const char* title;
    const char* expectedList;
};

// The quotes make an empty title and the trailing blank of "x.avi " visible.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << '"' << c.title << '"'; }

// An extension counts anywhere in the title, in either case, but only with its dot: "sound.wave"
// contains ".wav", while "noextavi" matches nothing and gets the MIDI list. With two extensions a
// fixed precedence decides, not their place: AVI wins over WAV and MPEG over MPG in both orders.
const TitleCase kTitleCases[] = {
    {"No title", kMidiFirstFilter},
    {"song.mid", kMidiFirstFilter},
    {"Clip.Avi", kAviFirstFilter},
    {"CLIP.AVI", kAviFirstFilter},
    {"movie.mpeg", kMpegFirstFilter},
    {"movie.mpg", kMpgFirstFilter},
    {"intro.avi.wav", kAviFirstFilter},
    {"theme.wav.mid", kWaveFirstFilter},
    {"sound.wave", kWaveFirstFilter},
    {"talk.mp3", kMidiFirstFilter},
    {"", kMidiFirstFilter},
    {"x.avi ", kAviFirstFilter},
    {"both.MPG.MPEG", kMpegFirstFilter},
    {"both.mpeg.mpg", kMpegFirstFilter},
    {"movie.Mpg", kMpgFirstFilter},
    {"clip.wav.avi", kAviFirstFilter},
    {"avi", kMidiFirstFilter},
    {"noextavi", kMidiFirstFilter},
    {".wav", kWaveFirstFilter},
    {"clip. avi", kMidiFirstFilter},
    {"movie.mp g", kMidiFirstFilter},
    {"\xe9t\xe9.AVI", kAviFirstFilter},
};

class FilterListForTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(FilterListForTitleTest, PicksTheListOfTheLoadedKind)
{
    const TitleCase& c = GetParam();
    // Compares the text of the lists, not their addresses.
    EXPECT_STREQ(FilterListForTitle(c.title), c.expectedList);
}

// The title with every character a test name cannot hold made '_', so that
// titles apart only in case or punctuation keep names apart.
std::string TitleCaseName(const testing::TestParamInfo<TitleCase>& info)
{
    // gtest accepts only letters, digits and underscores in these names, so the empty title needs
    // a word of its own.
    std::string name = *info.param.title != '\0' ? info.param.title : "Empty";
    for (char& ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        // std::isalnum is undefined for negative values, hence the unsigned byte. Bytes from 0x80
        // are ruled out separately, so that the locale has no say.
        if (byte >= 0x80 || !std::isalnum(byte)) {
            ch = '_';
        }
    }
    return "Title_" + name;
}

INSTANTIATE_TEST_SUITE_P(Table, FilterListForTitleTest, testing::ValuesIn(kTitleCases), TitleCaseName);

// Splits "description|pattern|...||" into its pairs; empty when the notation is broken.
std::vector<FileTypePair> PairsOf(const std::string& list)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    // Each bar ends one item. "A|*.a||" gives "A", "*.a" and an empty item, with start at 7, the
    // size of the list.
    for (auto bar = list.find('|'); bar != std::string::npos; bar = list.find('|', start)) {
        items.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    // Refuses text after the last bar, a list without bars, a missing closing bar and a
    // description without its pattern. A well-formed list has an odd number of items: the pairs
    // and one empty item.
    if (start != list.size() || items.empty() || !items.back().empty() || items.size() % 2 != 1) {
        return {};
    }
    std::vector<FileTypePair> pairs;
    // Stops before the closing empty item, which has no partner.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        pairs.push_back({items[i], items[i + 1]});
    }
    return pairs;
}

struct ListCase {
    const char* name;
    const char* list;
    std::vector<FileTypePair> expectedOrder;
};

TEST(FilterLists, HoldTheSixPairsInTheirOwnOrder)
{
    const ListCase lists[] = {
        {"MIDI first", kMidiFirstFilter, kMidiFirstOrder}, {"WAV first", kWaveFirstFilter, kWaveFirstOrder},
        {"MPG first", kMpgFirstFilter, kMpgFirstOrder},    {"MPEG first", kMpegFirstFilter, kMpegFirstOrder},
        {"AVI first", kAviFirstFilter, kAviFirstOrder},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.list).size(), kFilterListLength);
        // A broken list yields no pairs at all and so cannot equal the six expected.
        EXPECT_EQ(PairsOf(c.list), c.expectedOrder);
    }
}

}  // namespace
