#pragma once

#include "platform/app/Seams.h"

namespace quorvel {

// The hourglass for as long as the object lives: the default pointer comes back however the
// scope is left, a failure included.
class BusyCursor {
public:
    BusyCursor() { seams().cursor->setHourglass(); }
    ~BusyCursor() { seams().cursor->setDefault(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace quorvel
