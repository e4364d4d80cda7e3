#pragma once

#include <cstdint>

namespace kelvoran {

// A matrix that the writers take one row at a time. Rows are produced on
// demand into the writer's buffer, so a statement matrix never has to be held
// whole in memory.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual std::int64_t columnCount() const = 0;
    // Starts a pass over the rows; rows are then asked for in ascending order.
    virtual void beginPass() = 0;
    // Writes the columnCount() symbols of row r into destination, which
    // holds fillWidth() bytes.
    virtual void fillRow(int r, char* destination) = 0;
    // What a destination must hold: a source may build a row in it wider than
    // the row it leaves there.
    virtual std::int64_t fillWidth() const { return columnCount(); }
    // The same, for the row after the one filled last, into a buffer whose
    // symbols nothing else has changed since. Where destination is where the
    // previous row went, a source may rewrite only the cells in which the two
    // rows differ; anywhere else it fills the row whole.
    virtual void refillRow(int r, char* destination) { fillRow(r, destination); }
};

}  // namespace kelvoran
