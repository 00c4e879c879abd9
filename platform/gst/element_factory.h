// How the device knows the elements GStreamer makes for it: by their factory.
#pragma once

#include <gst/gst.h>

namespace sonvara::gst {

// False for an element made without a factory.
inline bool IsMadeBy(GstElement* element, const char* factoryName)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
}

}  // namespace sonvara::gst
