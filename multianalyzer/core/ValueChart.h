#pragma once
// A slot's strip chart as the run sees it: one value per detection, from the run's thread.
namespace nimbrel {

class ValueChart {
public:
    virtual ~ValueChart() = default;
    virtual void AddValue(double value) = 0;
};

} // namespace nimbrel
