#include "factory_index.h"

#include <map>
#include <mutex>

namespace sonvara::gst {
namespace {

// uridecodebin's order: parsers before everything else, then by rank and name.
gint CompareFactories(gconstpointer first, gconstpointer second)
{
    const bool firstParses =
        gst_element_factory_list_is_type(GST_ELEMENT_FACTORY(first), GST_ELEMENT_FACTORY_TYPE_PARSER);
    const bool secondParses =
        gst_element_factory_list_is_type(GST_ELEMENT_FACTORY(second), GST_ELEMENT_FACTORY_TYPE_PARSER);
    if (firstParses != secondParses) return firstParses ? -1 : 1;
    return gst_plugin_feature_rank_compare_func(first, second);
}

// Whether a sink pad of `factory` could take a stream whose caps are named `type`.
bool TakesType(GstElementFactory* factory, GQuark type)
{
    for (const GList* item = gst_element_factory_get_static_pad_templates(factory); item; item = item->next) {
        auto* pad = static_cast<GstStaticPadTemplate*>(item->data);
        if (pad->direction != GST_PAD_SINK) continue;
        GstCaps* caps = gst_static_caps_get(&pad->static_caps);
        bool takes = gst_caps_is_any(caps);
        for (guint i = 0; !takes && i < gst_caps_get_size(caps); ++i)
            takes = gst_structure_get_name_id(gst_caps_get_structure(caps, i)) == type;
        gst_caps_unref(caps);
        if (takes) return true;
    }
    return false;
}

gpointer RefFactory(gconstpointer factory, gpointer) { return gst_object_ref(const_cast<gpointer>(factory)); }

// Lists handed out hold their own references, so that a rebuild meanwhile frees none of their factories.
GList* HeldCopy(GList* factories) { return g_list_copy_deep(factories, RefFactory, nullptr); }

// Kept for the process's life: the registry keeps its factories as long.
class FactoryIndex {
public:
    // The factories that could take caps named `type`, in order.
    GList* Candidates(GQuark type)
    {
        std::lock_guard lock(m_mutex);
        Refresh();
        auto found = m_byType.find(type);
        if (found == m_byType.end()) found = m_byType.emplace(type, Taking(type)).first;
        return HeldCopy(found->second);
    }

    GList* All()
    {
        std::lock_guard lock(m_mutex);
        Refresh();
        return HeldCopy(m_all);
    }

private:
    void Refresh()
    {
        const guint32 cookie = gst_registry_get_feature_list_cookie(gst_registry_get());
        if (m_all && cookie == m_cookie) return;
        Clear();
        m_cookie = cookie;
        m_all =
            g_list_sort(gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE, GST_RANK_MARGINAL),
                        CompareFactories);
    }

    GList* Taking(GQuark type) const
    {
        GList* taking = nullptr;
        for (GList* item = m_all; item; item = item->next)
            if (TakesType(GST_ELEMENT_FACTORY(item->data), type)) taking = g_list_prepend(taking, item->data);
        return g_list_reverse(taking);
    }

    // The lists by type borrow the factories that `m_all` holds.
    void Clear()
    {
        for (auto& [type, factories] : m_byType) g_list_free(factories);
        m_byType.clear();
        gst_plugin_feature_list_free(m_all);
        m_all = nullptr;
    }

    std::mutex m_mutex;
    guint32 m_cookie = 0;
    GList* m_all = nullptr;
    std::map<GQuark, GList*> m_byType;
};

FactoryIndex& Index()
{
    static FactoryIndex* const kIndex = new FactoryIndex;
    return *kIndex;
}

}  // namespace

GValueArray* DecodableFactoriesFor(GstCaps* caps)
{
    GList* candidates = gst_caps_get_size(caps) == 1
                            ? Index().Candidates(gst_structure_get_name_id(gst_caps_get_structure(caps, 0)))
                            : Index().All();
    GList* factories = gst_element_factory_list_filter(candidates, caps, GST_PAD_SINK, gst_caps_is_fixed(caps));
    gst_plugin_feature_list_free(candidates);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GValueArray* result = g_value_array_new(g_list_length(factories));
    for (GList* item = factories; item; item = item->next) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_OBJECT);
        g_value_set_object(&value, item->data);
        g_value_array_append(result, &value);
        g_value_unset(&value);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    gst_plugin_feature_list_free(factories);
    return result;
}

}  // namespace sonvara::gst
