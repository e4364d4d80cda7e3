#pragma once

#include <memory>

#include "core/kelvoran.h"

namespace kelvoran {

// The processes of one run started by mpirun: each runs the same
// conversion, searches its share of the resampled replicates and hands the
// result to process 0, which alone prints and writes. Every process ends
// with the same exit code: that of the first process (by rank) that failed.
class ProcessGroup : public ReplicateDistributor {
public:
    // Whether every process has been told how the others' runs ended (by
    // gather() or finish()).
    virtual bool settled() const = 0;
    // After a run that did not reach gather(): tells the others how this one
    // ended and returns how the whole run ends.
    virtual Status finish(const Status& mine) = 0;
    // The threads a process may use when none are asked for: its cores,
    // shared with the group's other processes on the same machine unless
    // mpirun bound each process to cores of its own.
    virtual int defaultThreads() const = 0;
};

// Joins the group when this process was started by mpirun (and the program
// was built with MPI); null otherwise, and then MPI is never initialised.
std::unique_ptr<ProcessGroup> joinProcessGroup(int& argc, char**& argv);

}  // namespace kelvoran
