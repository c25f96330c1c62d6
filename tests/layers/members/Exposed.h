#pragma once

// A class that shows a data member: the probe of PublicData.cmake must refuse it.
class Exposed {
public:
    Exposed() = default;
    int count() const { return count_; }
    int visible = 0;

private:
    int count_ = 0;
};
