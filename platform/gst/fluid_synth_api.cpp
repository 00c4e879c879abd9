/*
 * Looks up fluidsynth's functions by name in the shared library at run time and gathers them in
 * one table, which is handed out only when it is complete.
 */
#include "fluid_synth_api.h"

#include <dlfcn.h>

#include <optional>

namespace sonvara::gst {
namespace {

constexpr const char* kFluidSynthLibrary = "libfluidsynth.so.3";

std::optional<FluidSynthApi> LoadFluidSynth()
{
    void* library = dlopen(kFluidSynthLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    FluidSynthApi api;
    bool complete = true;
// The header's own declaration gives each pointer its type; one missing name clears `complete` for
// good.
#define SONVARA_FLUID_LOAD(name)                                           \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && api.name != nullptr;
    SONVARA_FLUID_FUNCTIONS(SONVARA_FLUID_LOAD)
#undef SONVARA_FLUID_LOAD
    if (!complete) return std::nullopt;
    // What goes wrong in a damaged file is answered by the device, not printed.
    for (const int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        api.fluid_set_log_function(level, nullptr, nullptr);
    return api;
}

}  // namespace

const FluidSynthApi* FluidSynth()
{
    // A failed load is kept too, as an empty optional, so later calls do not try again.
    static const std::optional<FluidSynthApi> kApi = LoadFluidSynth();
    return kApi ? &*kApi : nullptr;
}

}  // namespace sonvara::gst
