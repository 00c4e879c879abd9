// The Open command's choice of file-type list for any title label text: always
// one of the five lists, and the same one for the title in any letter case.
#include "commands/file_type_filters.h"
#include "fuzz_input.h"

#include <cstdlib>

namespace {

bool IsOneOfTheLists(LPCSTR list)
{
    return list == kMidiFirstFilter || list == kWaveFirstFilter || list == kMpgFirstFilter ||
           list == kMpegFirstFilter || list == kAviFirstFilter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = sonvara::fuzz::NulTerminated(data, size);
    const CString title(text.bytes.get());
    CString upper(title);
    upper.MakeUpper();

    const LPCSTR list = FilterListForTitle(title);
    if (!IsOneOfTheLists(list) || FilterListForTitle(upper) != list) {
        std::abort();
    }
    return 0;
}
