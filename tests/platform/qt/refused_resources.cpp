// Preloaded into the program: Qt's table of embedded resources takes in none
// of the program's own, as when it was linked with an empty resource object.
// The toolkit's libraries register theirs as ever.
#include <dlfcn.h>
#include <sys/auxv.h>

namespace {

using Register = bool (*)(int, const unsigned char*, const unsigned char*, const unsigned char*);

bool CalledFromTheProgram(void* caller)
{
    Dl_info callerInfo{};
    Dl_info programInfo{};
    return dladdr(caller, &callerInfo) != 0 && dladdr(reinterpret_cast<void*>(getauxval(AT_PHDR)), &programInfo) != 0 &&
           callerInfo.dli_fbase == programInfo.dli_fbase;
}

}  // namespace

bool qRegisterResourceData(int version, const unsigned char* tree, const unsigned char* names,
                           const unsigned char* data)
{
    if (CalledFromTheProgram(__builtin_return_address(0))) return false;
    static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "_Z21qRegisterResourceDataiPKhS0_S0_"));
    return next != nullptr && next(version, tree, names, data);
}
