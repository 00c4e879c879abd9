// The trackbar's keyboard and paging rules, as the common control applies them.
#pragma once

#include <optional>

namespace sonvara::qt {

// The notification a key sends on a focused trackbar (Left and Up step back,
// Right and Down forward, Page Up back, Page Down forward, Home, End);
// nothing for other keys.
std::optional<int> TrackbarCodeForKey(int qtKey);

// Where a line, page, top or bottom step moves the thumb, within the range.
int TrackbarTargetPosition(int code, int position, int minimum, int maximum, int lineSize, int pageSize);

// The page size when none was set: a fifth of the range, at least 1.
int DefaultTrackbarPageSize(int minimum, int maximum);

}  // namespace sonvara::qt
