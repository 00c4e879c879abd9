#include "decoder_ranks.h"

#include <gst/gst.h>

#include <array>

namespace sonvara::gst {
namespace {

// FFmpeg's decoders rank with these, or above them, and win the tie; loading
// them maps libavcodec, libavformat and their codec libraries, some 100 ms and
// 30 MB for a file that a small decoder plays as well. Raised just above
// primary, so that they win every tie and FFmpeg keeps what only it decodes.
constexpr std::array kPreferredDecoders{
    "mpg123audiodec",  // MPEG audio layers 1-3: MP3, and MP2 inside program streams
    "mpeg2dec",        // MPEG-1 and MPEG-2 video; given the headers it needs (libmpeg2_input.h)
};
constexpr guint kPreferredRank = GST_RANK_PRIMARY + 1;

void RankPreferredDecoders()
{
    GstRegistry* registry = gst_registry_get();
    for (const char* name : kPreferredDecoders) {
        GstPluginFeature* feature = gst_registry_lookup_feature(registry, name);
        if (!feature) continue;  // not installed: the automatic choice stands
        gst_plugin_feature_set_rank(feature, kPreferredRank);
        gst_object_unref(feature);
    }
}

}  // namespace

bool StartGStreamer()
{
    static const bool kStarted = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
        RankPreferredDecoders();
        return true;
    }();
    return kStarted;
}

}  // namespace sonvara::gst
