/*
 * Replaces a window's input shape with a list of rectangles in one Shape request, once the
 * connection and the extension are known to be there.
 */
#include "platform/input_region.h"

#include "platform/x11.h"

#include <xcb/shape.h>

#include <vector>

namespace moxiwell {

bool setInputRegion(quintptr window, const QList<QRect>& rects)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    std::vector<xcb_rectangle_t> list;
    list.reserve(static_cast<size_t>(rects.size()));
    for (const QRect& r : rects) {
        // A negative size would wrap in the unsigned fields below: a width of -1 would become
        // 65535.
        if (r.isEmpty())
            continue;
        list.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                        static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    }
    // With an empty list this still sets the shape, and the whole window then lets presses
    // through.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window), 0, 0,
                         static_cast<uint32_t>(list.size()), list.data());
    xcb_flush(c);
    return true;
}

} // namespace moxiwell
